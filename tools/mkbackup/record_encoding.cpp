#include "tools/mkbackup/record_encoding.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace qm::mkbackup {

namespace {

std::string Upper(std::string s) {
  for (char& c : s)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void PutVarint(Blob& out, uint64_t v) {
  uint8_t buf[10];
  int n = 0;
  if (v & (0xFFull << 56)) {  // nine-byte form: the last byte carries 8 bits
    buf[8] = static_cast<uint8_t>(v);
    v >>= 8;
    for (int i = 7; i >= 0; --i) {
      buf[i] = static_cast<uint8_t>((v & 0x7F) | 0x80);
      v >>= 7;
    }
    out.insert(out.end(), buf, buf + 9);
    return;
  }
  do {
    buf[n++] = static_cast<uint8_t>((v & 0x7F) | 0x80);
    v >>= 7;
  } while (v != 0);
  buf[0] &= 0x7F;
  for (int i = n - 1; i >= 0; --i)
    out.push_back(buf[i]);
}

size_t VarintLength(uint64_t v) {
  Blob tmp;
  PutVarint(tmp, v);
  return tmp.size();
}

void PutInteger(Blob& types, Blob& body, int64_t v) {
  if (v == 0 || v == 1) {
    PutVarint(types, v == 0 ? 8 : 9);
    return;
  }
  int bytes;
  uint64_t serial;
  if (v >= -128 && v <= 127) {
    bytes = 1, serial = 1;
  } else if (v >= -32768 && v <= 32767) {
    bytes = 2, serial = 2;
  } else if (v >= -8388608 && v <= 8388607) {
    bytes = 3, serial = 3;
  } else if (v >= -2147483648LL && v <= 2147483647LL) {
    bytes = 4, serial = 4;
  } else if (v >= -140737488355328LL && v <= 140737488355327LL) {
    bytes = 6, serial = 5;
  } else {
    bytes = 8, serial = 6;
  }
  PutVarint(types, serial);
  const auto u = static_cast<uint64_t>(v);
  for (int i = bytes - 1; i >= 0; --i)
    body.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

}  // namespace

std::vector<ColumnShape> TableShape(Database& db, const std::string& table) {
  Statement info(db.handle(), "PRAGMA table_info(\"" + table + "\")");
  std::vector<ColumnShape> shape;
  std::vector<bool> integerType;
  int pkColumns = 0;
  info.Bind({});
  while (info.Step()) {
    ColumnShape c;
    c.name = std::get<std::string>(info.Column(1));
    const Value typeValue = info.Column(2);
    const std::string type = std::holds_alternative<std::string>(typeValue)
                                 ? Upper(std::get<std::string>(typeValue))
                                 : "";
    const bool isInt = type.find("INT") != std::string::npos;
    const bool isText = type.find("CHAR") != std::string::npos ||
                        type.find("CLOB") != std::string::npos ||
                        type.find("TEXT") != std::string::npos;
    const bool isBlob = type.empty() || type.find("BLOB") != std::string::npos;
    c.realAffinity =
        !isInt && !isText && !isBlob &&
        (type.find("REAL") != std::string::npos || type.find("FLOA") != std::string::npos ||
         type.find("DOUB") != std::string::npos);
    const int64_t pk = std::get<int64_t>(info.Column(5));
    if (pk > 0) ++pkColumns;
    c.rowIdAlias = pk == 1 && type == "INTEGER";
    shape.push_back(c);
  }
  if (pkColumns != 1) {
    for (auto& c : shape)
      c.rowIdAlias = false;
  }
  return shape;
}

RecordImage EncodeRecord(const std::vector<ColumnShape>& shape, const std::vector<Value>& values) {
  Blob types, body;
  for (size_t i = 0; i < values.size(); ++i) {
    const Value& v = values[i];
    const bool alias = i < shape.size() && shape[i].rowIdAlias;
    if (alias || std::holds_alternative<Null>(v)) {
      types.push_back(0);
    } else if (std::holds_alternative<int64_t>(v)) {
      PutInteger(types, body, std::get<int64_t>(v));
    } else if (std::holds_alternative<double>(v)) {
      const double d = std::get<double>(v);
      const bool real = i < shape.size() && shape[i].realAffinity;
      if (real && std::floor(d) == d && d >= -140737488355328.0 && d <= 140737488355327.0) {
        PutInteger(types, body, static_cast<int64_t>(d));
      } else {
        PutVarint(types, 7);
        uint64_t bits;
        static_assert(sizeof bits == sizeof d);
        std::copy_n(reinterpret_cast<const uint8_t*>(&d), 8, reinterpret_cast<uint8_t*>(&bits));
        for (int k = 7; k >= 0; --k)
          body.push_back(static_cast<uint8_t>(bits >> (8 * k)));
      }
    } else if (std::holds_alternative<std::string>(v)) {
      const auto& s = std::get<std::string>(v);
      PutVarint(types, 13 + 2 * s.size());
      body.insert(body.end(), s.begin(), s.end());
    } else {
      const auto& b = std::get<Blob>(v);
      PutVarint(types, 12 + 2 * b.size());
      body.insert(body.end(), b.begin(), b.end());
    }
  }
  // The header size counts its own varint.
  size_t headerSize = types.size() + 1;
  if (VarintLength(headerSize) > 1) headerSize = types.size() + VarintLength(types.size() + 2);
  RecordImage image;
  PutVarint(image.header, headerSize);
  image.header.insert(image.header.end(), types.begin(), types.end());
  image.body = std::move(body);
  return image;
}

std::vector<Blob> BodyPiecesInFile(const RecordImage& record, uint32_t pageSize, size_t minPiece) {
  const size_t h = record.header.size();
  const size_t p = h + record.body.size();
  const size_t u = pageSize;
  const size_t maxLocal = u - 35;
  const size_t minLocal = ((u - 12) * 32 / 255) - 23;
  size_t local = p;
  if (p > maxLocal) {
    const size_t k = minLocal + ((p - minLocal) % (u - 4));
    local = k <= maxLocal ? k : minLocal;
  }
  // Split the payload at the page boundaries, then keep the body's share of each run.
  std::vector<std::pair<size_t, size_t>> runs;
  runs.emplace_back(0, local);
  for (size_t at = local; at < p; at += u - 4)
    runs.emplace_back(at, std::min(p, at + u - 4));
  std::vector<Blob> pieces;
  for (auto [from, to] : runs) {
    from = std::max(from, h);
    if (to <= from || to - from < minPiece) continue;
    pieces.emplace_back(record.body.begin() + static_cast<ptrdiff_t>(from - h),
                        record.body.begin() + static_cast<ptrdiff_t>(to - h));
  }
  return pieces;
}

}  // namespace qm::mkbackup
