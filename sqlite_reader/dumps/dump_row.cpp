#include "sqlite_reader/dumps/dump_row.h"

#include <cerrno>

#include "sqlite_reader/create_table.h"
#include "sqlite_reader/tables/decoder_support.h"

namespace qm {

int ReadDumpRow(TableContext& table, const RowInput& in, DumpRow& row) {
  RecordCursor c;
  if (int rc = StartRow(table, in, c); rc != kOk) return rc;
  row.key = c.cellMode() ? c.rowKey() : 0;
  row.live = in.deleted == 0;
  row.candidate = !c.cellMode();
  row.values.clear();
  row.present.clear();
  while (c.next()) {
    const uint32_t column = c.column();
    if (column >= row.values.size()) {
      row.values.resize(column + 1);
      row.present.resize(column + 1, false);
    }
    row.values[column] = RawValue{c.type(), c.value(), c.size()};
    row.present[column] = true;
  }
  if (c.status() != kOk) return c.status();
  table.learnShape(in, c);
  return kOk;
}

bool ValidDumpText(const RawValue& v) {
  if (v.serialType < 13 || (v.serialType & 1) == 0) return true;
  std::u16string ignored;
  return ConvertText(v.data, v.size, ignored) == kOk;
}

uint32_t DeclaredColumns(TableContext& table) {
  const TableDeclaration* declaration = table.declaration();
  return declaration != nullptr && declaration->columns > 0
             ? static_cast<uint32_t>(declaration->columns)
             : 0;
}

DumpOutput::~DumpOutput() {
  if (file_) std::fclose(file_);
}

int DumpOutput::open(const std::string& path) {
  file_ = std::fopen(path.c_str(), "ab");
  if (!file_) return errno ? errno : EIO;
  return 0;
}

void DumpOutput::write(const std::string& line) {
  if (code_ == 0 && std::fwrite(line.data(), 1, line.size(), file_) != line.size())
    code_ = errno ? errno : EIO;
}

int DumpOutput::close() {
  FILE* f = file_;
  file_ = nullptr;
  if (f && std::fclose(f) != 0 && code_ == 0) code_ = errno ? errno : EIO;
  return code_;
}

}  // namespace qm
