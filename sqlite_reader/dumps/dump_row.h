// What the table dumps share: one row walked into its stored values, the line width of a
// table, and the output file the lines are appended to.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"
#include "sqlite_reader/page_reader.h"
#include "sqlite_reader/record_values.h"
#include "sqlite_reader/row_decoding.h"
#include "sqlite_reader/table_read.h"

namespace qm {

// The stored values of one row, by column. A column the record does not hold (lost at the start
// of a candidate, or beyond the record's last value) has no entry in `present`.
struct DumpRow {
  uint64_t key = 0;  // the cell's row key; 0 for a candidate
  bool live = false;
  bool candidate = false;
  std::vector<RawValue> values;
  std::vector<bool> present;

  const RawValue* at(uint32_t column) const {
    return column < values.size() && present[column] ? &values[column] : nullptr;
  }
};

// Walks the row `in` of `table` (candidates take the table's shape). Returns 0, or the cursor's
// error when the record cannot be walked to its end. Live rows teach the table their shape.
int ReadDumpRow(TableContext& table, const RowInput& in, DumpRow& row);

// A text value that the extraction would accept: valid UTF-8, no U+FFFD, no NUL.
bool ValidDumpText(const RawValue& v);

// Columns declared by the CREATE TABLE statement of the table; 0 when it cannot be read.
uint32_t DeclaredColumns(TableContext& table);

// The dump's output, opened once in append mode.
class DumpOutput {
 public:
  ~DumpOutput();
  int open(const std::string& path);  // 0 or the errno value
  void write(const std::string& line);
  int close();  // 0 or the errno value of the first failed write

 private:
  FILE* file_ = nullptr;
  int code_ = 0;
};

// Dumps the table of `descriptor` in the database at `dbPath` into `outPath` through `Dump`, a
// row visitor built from (table context, output, highestKey, declared columns) that keeps its
// first failure in result(). Returns 0, the open error of either file, the read error, the
// output's write error, or the visitor's result.
template <typename Dump>
int RunTableDump(const TableDescriptor& descriptor, const std::string& dbPath,
                 const std::string& outPath, uint64_t highestKey) {
  PageReader reader;
  if (int rc = reader.open(dbPath); rc != kOk) return rc;
  TableContext table(reader, descriptor);
  const uint32_t declared = DeclaredColumns(table);
  DumpOutput out;
  if (int rc = out.open(outPath); rc != kOk) return rc;
  Dump dump(table, out, highestKey, declared);
  const int readRc = readTableRows(table, dump);
  if (int rc = out.close(); rc != kOk) return rc;
  return readRc != kOk ? readRc : dump.result();
}

}  // namespace qm
