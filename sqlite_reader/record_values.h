// The values of one SQLite record (header of serial types, then the body), as raw views.
#pragma once

#include <cstdint>
#include <vector>

namespace qm {

struct RawValue {
  uint64_t serialType = 0;
  const uint8_t* data = nullptr;  // the value's body bytes
  uint32_t size = 0;
};

// Splits the record of `size` bytes at `record` into its values. False when the header or a
// value reaches past the record's end.
bool ParseRecord(const uint8_t* record, uint32_t size, std::vector<RawValue>& values);

// Integer value of serial types 1 to 6, 8 and 9, sign-extended as SQLite stores it.
int64_t SignedInteger(const RawValue& v);

}  // namespace qm
