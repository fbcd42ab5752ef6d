// SQLite's variable-length integers: big-endian groups of 7 bits, the top bit set on every byte
// but the last; a ninth byte contributes all 8 bits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qm {

// Reads a varint of at most `avail` bytes. Returns its length (1 to 9), or 0 when no byte ends
// it within `avail`.
inline uint32_t ReadVarint(const uint8_t* p, size_t avail, uint64_t& value) {
  uint64_t v = 0;
  const size_t n = avail < 9 ? avail : 9;
  for (size_t i = 0; i < n; ++i) {
    if (i == 8) {
      value = (v << 8) | p[8];
      return 9;
    }
    v = (v << 7) | (p[i] & 0x7F);
    if ((p[i] & 0x80) == 0) {
      value = v;
      return static_cast<uint32_t>(i + 1);
    }
  }
  value = v;
  return 0;
}

// Reads at most `limit` bytes. On a complete varint `limit` becomes its length; otherwise the
// value read so far is returned and `limit` is unchanged. A limit of 0 or less returns 0.
uint64_t readVarint(const uint8_t* bytes, int& limit);

// Bytes taken by `count` consecutive varints within `avail` bytes; 0 when they do not fit.
uint32_t varintRunLength(const uint8_t* bytes, size_t avail, uint32_t count);

// Bytes a value of this serial type takes in a record body.
inline uint64_t SerialTypeSize(uint64_t type) {
  static constexpr uint8_t kFixed[12] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0, 0, 0};
  return type < 12 ? kFixed[type] : (type - 12) / 2;
}

// Big-endian unsigned integer of `n` (0 to 8) bytes.
inline uint64_t ReadBigEndian(const uint8_t* p, uint32_t n) {
  uint64_t v = 0;
  for (uint32_t i = 0; i < n; ++i)
    v = (v << 8) | p[i];
  return v;
}

inline uint32_t Read16(const uint8_t* p) {
  return (uint32_t{p[0]} << 8) | p[1];
}
inline uint32_t Read32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

}  // namespace qm
