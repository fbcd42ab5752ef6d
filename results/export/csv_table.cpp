/*
 * Builds a CSV file in memory as one string. The constructor starts it with a byte-order mark and
 * the header row, and each Add appends one escaped record ending in CR LF.
 */
#include "results/export/csv_table.h"

namespace qm {

std::string CsvField(std::string_view utf8) {
  std::string text;
  if (!utf8.empty() && (utf8[0] == '=' || utf8[0] == '+' || utf8[0] == '-' || utf8[0] == '@' ||
                        utf8[0] == '\t' || utf8[0] == '\r'))
    text += '\'';
  text += utf8;
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

// The header row goes through the same Append as the records but is not counted in records_.
CsvTable::CsvTable(std::initializer_list<std::string_view> header) : bytes_("\xEF\xBB\xBF") {
  std::vector<std::string> names(header.begin(), header.end());
  Append(names.data(), names.size());
}

void CsvTable::Add(const std::vector<std::string>& fields) {
  Append(fields.data(), fields.size());
  ++records_;
}

void CsvTable::Append(const std::string* fields, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) bytes_ += ',';
    bytes_ += CsvField(fields[i]);
  }
  bytes_ += "\r\n";
}

}  // namespace qm
