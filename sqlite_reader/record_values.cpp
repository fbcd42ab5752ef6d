#include "sqlite_reader/record_values.h"

#include "sqlite_reader/varint.h"

namespace qm {

bool ParseRecord(const uint8_t* record, uint32_t size, std::vector<RawValue>& values) {
  values.clear();
  uint64_t headerSize;
  uint32_t pos = ReadVarint(record, size, headerSize);
  if (pos == 0 || headerSize < pos || headerSize > size) return false;
  uint64_t body = headerSize;
  while (pos < headerSize) {
    uint64_t type;
    const uint32_t n = ReadVarint(record + pos, headerSize - pos, type);
    if (n == 0) return false;
    pos += n;
    const uint64_t len = SerialTypeSize(type);
    if (len > size - body) return false;
    values.push_back(RawValue{type, record + body, static_cast<uint32_t>(len)});
    body += len;
  }
  return true;
}

int64_t SignedInteger(const RawValue& v) {
  if (v.serialType == 8) return 0;
  if (v.serialType == 9) return 1;
  if (v.serialType < 1 || v.serialType > 6) return 0;
  const uint64_t raw = ReadBigEndian(v.data, v.size);
  const uint32_t bits = v.size * 8;
  if (bits == 64) return static_cast<int64_t>(raw);
  const uint64_t sign = uint64_t{1} << (bits - 1);
  return static_cast<int64_t>((raw ^ sign) - sign);
}

}  // namespace qm
