#include "sqlite_reader/dumps/dump_line.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "sqlite_reader/generic_rows.h"
#include "sqlite_reader/record_values.h"
#include "sqlite_reader/varint.h"

namespace qm {

void DumpLine::integer(uint32_t column, int64_t value) {
  if (column < fields_.size()) fields_[column] = std::to_string(value);
}

void DumpLine::text(uint32_t column, std::string_view utf8) {
  if (column >= fields_.size()) return;
  std::string& f = fields_[column];
  f.assign(1, '"');
  for (const char c : utf8) {
    if (c == '"') f += '"';
    f += c;
  }
  f += '"';
}

void DumpLine::hex(uint32_t column, const uint8_t* bytes, uint32_t size) {
  if (column >= fields_.size()) return;
  fields_[column] = HexText(std::string_view(reinterpret_cast<const char*>(bytes), size));
}

void DumpLine::stored(uint32_t column, uint64_t serialType, const uint8_t* data, uint32_t size,
                      TextEncoding encoding) {
  if (column >= fields_.size()) return;
  if ((serialType >= 1 && serialType <= 6) || serialType == 8 || serialType == 9) {
    integer(column, SignedInteger(RawValue{serialType, data, size}));
  } else if (serialType == 7) {
    const uint64_t bits = ReadBigEndian(data, 8);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (std::isnan(d)) {
      fields_[column] = "NULL";
    } else if (std::isinf(d)) {
      fields_[column] = d > 0 ? "1e999" : "-1e999";
    } else {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.17g", d);
      // A whole number keeps a decimal point, so it reads back as a real, not an integer.
      if (std::strpbrk(buf, ".en") == nullptr) std::strcat(buf, ".0");
      fields_[column] = buf;
    }
  } else if (serialType >= 12 && (serialType & 1) == 0) {
    hex(column, data, size);
  } else if (serialType >= 13) {
    text(column, encoding == TextEncoding::kUtf8
                     ? std::string(reinterpret_cast<const char*>(data), size)
                     : DbTextToUtf8(data, size, encoding));
  } else {
    fields_[column] = "NULL";  // NULL and the reserved types 10 and 11
  }
}

std::string DumpLine::finish() const {
  std::string line;
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (i != 0) line += ',';
    line += fields_[i];
  }
  line += "\r\n";
  return line;
}

}  // namespace qm
