/*
 * Wraps ReadVarint for callers that track an int byte limit, and sums the lengths of a run of
 * consecutive varints, giving 0 when any of them is cut short.
 */
#include "sqlite_reader/varint.h"

namespace qm {

uint64_t readVarint(const uint8_t* bytes, int& limit) {
  if (limit <= 0) return 0;
  uint64_t value = 0;
  const uint32_t n = ReadVarint(bytes, static_cast<size_t>(limit), value);
  if (n != 0) limit = static_cast<int>(n);
  return value;
}

uint32_t varintRunLength(const uint8_t* bytes, size_t avail, uint32_t count) {
  size_t pos = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t v;
    const uint32_t n = ReadVarint(bytes + pos, avail - pos, v);
    if (n == 0) return 0;
    pos += n;
  }
  return static_cast<uint32_t>(pos);
}

}  // namespace qm
