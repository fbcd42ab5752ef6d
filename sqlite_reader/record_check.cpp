#include "sqlite_reader/record_check.h"

#include <cstring>
#include <string>

#include "sqlite_reader/create_table.h"
#include "sqlite_reader/table_context.h"
#include "sqlite_reader/varint.h"

namespace qm {
namespace {

// Larger than any value a database of 32-bit page numbers holds.
constexpr uint64_t kLargestValue = uint64_t{1} << 48;

uint8_t AcceptOf(char affinity) {
  switch (affinity) {
    case 'I':
    case 'R':
    case 'N':
      return kAcceptNull | kAcceptInteger | kAcceptFloat;
    case 'T':
      return kAcceptNull | kAcceptText | kAcceptBlob;
    default:
      return kAcceptAny;
  }
}

uint8_t ClassOf(uint64_t type) {
  if (type == 0) return kAcceptNull;
  if (type == 7) return kAcceptFloat;
  if (type <= 9) return kAcceptInteger;  // 10 and 11 are reserved and caught before
  return (type & 1) ? kAcceptText : kAcceptBlob;
}

// Walks `count` serial types from `p` (at most `headerAvail` bytes) for columns `first`...;
// adds their body sizes. False on a type the column cannot hold.
bool WalkTypes(const TableProfile& profile, const uint8_t* p, uint64_t headerAvail, uint32_t count,
               uint32_t first, uint32_t& headerBytes, uint64_t& bodyBytes) {
  uint64_t pos = 0, body = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t type;
    const uint32_t n = ReadVarint(p + pos, headerAvail - pos, type);
    if (n == 0 || type == 10 || type == 11) return false;
    const uint32_t column = first + i;
    if (static_cast<int32_t>(column) == profile.rowKeyColumn) {
      if (type != 0) return false;
    } else if ((profile.acceptAt(column) & ClassOf(type)) == 0) {
      return false;
    }
    pos += n;
    // No record is larger than a file can be; the sum stays far from wrapping.
    const uint64_t size = SerialTypeSize(type);
    if (size > kLargestValue || body > kLargestValue) return false;
    body += size;
  }
  headerBytes = static_cast<uint32_t>(pos);
  bodyBytes = body;
  return true;
}

// Every text of the body is sound UTF-8.
bool TextsSound(const uint8_t* header, uint32_t headerBytes, const uint8_t* body) {
  uint64_t pos = 0, at = 0;
  while (pos < headerBytes) {
    uint64_t type;
    pos += ReadVarint(header + pos, headerBytes - pos, type);
    const uint64_t size = SerialTypeSize(type);
    if (type >= 13 && (type & 1) && !SoundUtf8(body + at, size)) return false;
    at += size;
  }
  return true;
}

}  // namespace

TableProfile ProfileOfTable(TableContext& table) {
  TableProfile profile;
  profile.columns = table.columnCount();
  const TableDeclaration* decl = table.declaration();
  return decl == nullptr ? profile : ProfileOfDeclaration(*decl, profile.columns);
}

TableProfile ProfileOfDeclaration(const TableDeclaration& decl, uint32_t columns) {
  TableProfile profile;
  profile.columns = columns;
  profile.rowKeyColumn = decl.rowKeyColumn;
  for (size_t i = 0; i < decl.names.size(); ++i) {
    if (decl.names[i] == "Z_ENT") profile.entityColumn = static_cast<int32_t>(i);
  }
  for (const char a : decl.affinity)
    profile.accept.push_back(AcceptOf(a));
  return profile;
}

bool ProfilesOverlap(const TableProfile& a, const TableProfile& b) {
  if (a.columns != b.columns) return false;
  const auto accepts = [](const TableProfile& p, uint32_t column) -> uint8_t {
    return static_cast<int32_t>(column) == p.rowKeyColumn ? uint8_t{kAcceptNull}
                                                          : p.acceptAt(column);
  };
  for (uint32_t c = 0; c < a.columns; ++c) {
    const uint8_t x = accepts(a, c), y = accepts(b, c);
    const bool bothNullOnly = x == kAcceptNull && y == kAcceptNull;
    if (!bothNullOnly && (x & y & ~kAcceptNull) == 0) return false;
  }
  return true;
}

bool RecordInteger(const uint8_t* types, uint32_t headerBytes, uint64_t avail, uint32_t firstColumn,
                   uint32_t column, uint64_t& value) {
  if (headerBytes > avail) return false;
  uint64_t pos = 0, at = headerBytes;
  for (uint32_t c = firstColumn; pos < headerBytes; ++c) {
    uint64_t type;
    const uint32_t n = ReadVarint(types + pos, headerBytes - pos, type);
    if (n == 0) return false;
    pos += n;
    if (c == column) {
      if (type == 8 || type == 9) {
        value = type - 8;
        return true;
      }
      if (type < 1 || type > 4 || at + type > avail) return false;
      value = ReadBigEndian(types + at, static_cast<uint32_t>(type));
      return true;
    }
    const uint64_t size = SerialTypeSize(type);
    if (size > avail || at + size > avail) return false;
    at += size;
  }
  return false;
}

bool HasText(const uint8_t* types, uint32_t headerBytes) {
  for (uint64_t pos = 0; pos < headerBytes;) {
    uint64_t type;
    pos += ReadVarint(types + pos, headerBytes - pos, type);
    if (type >= 15 && (type & 1)) return true;
  }
  return false;
}

bool SoundUtf8(const uint8_t* p, uint64_t n) {
  uint64_t i = 0;
  while (i < n) {
    const uint8_t c = p[i];
    if (c < 0x80) {
      if (c == 0) return false;
      ++i;
      continue;
    }
    uint32_t len, cp;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4, cp = c & 0x07;
    } else {
      return false;
    }
    if (n - i < len) return false;
    for (uint32_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFD)
      return false;
    i += len;
  }
  return true;
}

bool CheckRecord(const TableProfile& profile, const uint8_t* p, uint64_t avail, RecordExtent& out,
                 bool allowOverflow, bool firstLost) {
  if (profile.columns == 0 || avail == 0) return false;
  out.firstLost = firstLost || p[0] != 0;
  if (out.firstLost && !profile.firstLostReadable()) return false;
  const uint32_t count = out.firstLost ? profile.columns - 1 : profile.columns;
  if (count == 0) return false;
  if (!WalkTypes(profile, p, avail, count, out.firstLost ? 1 : 0, out.headerBytes, out.bodyBytes))
    return false;
  if (out.total() > avail) return allowOverflow;
  return TextsSound(p, out.headerBytes, p + out.headerBytes);
}

bool CheckFullRecord(const TableProfile& profile, const uint8_t* record, uint64_t size,
                     uint64_t available, uint32_t minColumns) {
  if (available > size) available = size;
  uint64_t hs;
  const uint32_t n = ReadVarint(record, available, hs);
  if (n == 0 || hs < n || hs > available) return false;
  const uint8_t* types = record + n;
  const uint64_t headerAvail = hs - n;
  // Count the serial types that fill the header exactly.
  uint32_t count = 0;
  for (uint64_t pos = 0; pos < headerAvail; ++count) {
    uint64_t type;
    const uint32_t k = ReadVarint(types + pos, headerAvail - pos, type);
    if (k == 0) return false;
    pos += k;
  }
  if (count < minColumns || count > profile.columns) return false;
  uint32_t headerBytes;
  uint64_t bodyBytes;
  if (!WalkTypes(profile, types, headerAvail, count, 0, headerBytes, bodyBytes)) return false;
  if (hs + bodyBytes != size) return false;
  return available < size || TextsSound(types, headerBytes, record + hs);
}

uint64_t BodyFingerprint(const uint8_t* body, uint64_t bodyBytes, uint64_t availableBytes) {
  // FNV-1a over the length and up to 64 body bytes, eight at a time: a copy whose tail was
  // overwritten later still counts as the same row.
  uint64_t h = 1469598103934665603ull ^ bodyBytes;
  h *= 1099511628211ull;
  uint64_t n = bodyBytes < availableBytes ? bodyBytes : availableBytes;
  if (n > 64) n = 64;
  uint64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, body + i, 8);
    h = (h ^ w) * 1099511628211ull;
    h ^= h >> 29;
  }
  for (; i < n; ++i)
    h = (h ^ body[i]) * 1099511628211ull;
  return h;
}

}  // namespace qm
