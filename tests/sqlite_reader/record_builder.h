// Hand-made records and cells for decoder tests: exactly the bytes the file format prescribes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qm::test {

inline std::string Varint(uint64_t v) {
  if (v > 0x00FFFFFFFFFFFFFFull) {
    std::string out(9, '\0');
    out[8] = static_cast<char>(v & 0xFF);
    v >>= 8;
    for (int i = 7; i >= 0; --i, v >>= 7)
      out[i] = static_cast<char>((v & 0x7F) | 0x80);
    return out;
  }
  std::string rev;
  do {
    rev += static_cast<char>(v & 0x7F);
    v >>= 7;
  } while (v != 0);
  std::string out(rev.rbegin(), rev.rend());
  for (size_t i = 0; i + 1 < out.size(); ++i)
    out[i] = static_cast<char>(out[i] | 0x80);
  return out;
}

struct Col {
  uint64_t type = 0;
  std::string body;
};

inline Col Null() {
  return {0, ""};
}
inline Col One() {
  return {9, ""};
}
inline Col Zero() {
  return {8, ""};
}
// An integer of `bytes` (1 to 4) big-endian bytes.
inline Col Int(uint32_t v, int bytes) {
  std::string b;
  for (int i = bytes - 1; i >= 0; --i)
    b += static_cast<char>((v >> (8 * i)) & 0xFF);
  return {static_cast<uint64_t>(bytes), b};
}
inline Col Text(const std::string& s) {
  return {13 + 2 * s.size(), s};
}
inline Col Blob(const std::string& s) {
  return {12 + 2 * s.size(), s};
}
inline Col Float(double d) {
  uint64_t bits;
  static_assert(sizeof bits == sizeof d);
  __builtin_memcpy(&bits, &d, sizeof d);
  std::string b;
  for (int i = 7; i >= 0; --i)
    b += static_cast<char>((bits >> (8 * i)) & 0xFF);
  return {7, b};
}

// The serial types of `cols` followed by their bodies, without the header-size varint (the
// form a candidate in free space starts with).
inline std::string HeaderlessRecord(const std::vector<Col>& cols) {
  std::string types, body;
  for (const Col& c : cols)
    types += Varint(c.type), body += c.body;
  return types + body;
}

inline std::string Record(const std::vector<Col>& cols) {
  std::string types, body;
  for (const Col& c : cols)
    types += Varint(c.type), body += c.body;
  size_t size = types.size() + 1;
  if (Varint(size).size() > 1) ++size;
  return Varint(size) + types + body;
}

inline std::string Cell(uint64_t rowKey, const std::string& record) {
  return Varint(record.size()) + Varint(rowKey) + record;
}

// `count` columns, all NULL, with `set` placed at their columns.
inline std::vector<Col> Columns(size_t count, const std::vector<std::pair<size_t, Col>>& set) {
  std::vector<Col> cols(count);
  for (const auto& [index, col] : set)
    cols[index] = col;
  return cols;
}

// A database image of one empty 4096-byte page: enough for decoders that need a reader.
inline std::string EmptyImage(uint32_t pageSize = 4096) {
  std::string image(pageSize, '\0');
  image.replace(0, 16, std::string("SQLite format 3\0", 16));
  image[16] = static_cast<char>((pageSize >> 8) & 0xFF);
  image[17] = static_cast<char>(pageSize & 0xFF);
  image[18] = image[19] = 1;
  image[21] = 64, image[22] = 32, image[23] = 32;
  image[31] = 1;    // one page
  image[59] = 1;    // UTF-8
  image[100] = 13;  // empty table leaf
  image[105] = static_cast<char>((pageSize >> 8) & 0xFF);
  image[106] = static_cast<char>(pageSize & 0xFF);
  return image;
}

}  // namespace qm::test
