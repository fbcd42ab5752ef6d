// Tables for spreadsheets: UTF-8 with a byte-order mark, a header row, RFC 4180 records (a field
// is quoted when it holds a comma, a quote or a line break, its quotes doubled; every record ends
// with CR LF), and no cell that a spreadsheet would run as a formula.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// One field as it stands in the file. A text starting with '=', '+', '-', '@', a tab or a
// carriage return, which a spreadsheet would take for a formula, gets a leading apostrophe, so
// "+15551234567" is shown as the text it is.
std::string CsvField(std::string_view utf8);

class CsvTable {
 public:
  explicit CsvTable(std::initializer_list<std::string_view> header);
  // One record; fields are UTF-8.
  void Add(const std::vector<std::string>& fields);
  size_t records() const { return records_; }  // without the header
  // The whole file: byte-order mark, header, records.
  const std::string& bytes() const { return bytes_; }

 private:
  void Append(const std::string* fields, size_t count);
  std::string bytes_;
  size_t records_ = 0;
};

}  // namespace qm
