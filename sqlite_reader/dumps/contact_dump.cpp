// The contact table dump: every row of the address book's full-text content table, live and
// recovered, with its own key, or a new key after every key in use when it has none.
#include <algorithm>

#include "platform/status.h"
#include "sqlite_reader/dumps/dump_line.h"
#include "sqlite_reader/dumps/dump_row.h"
#include "sqlite_reader/dumps/table_dumps.h"
#include "sqlite_reader/table_read.h"

namespace qm {
namespace {

class ContactDump : public RowVisitor {
 public:
  ContactDump(TableContext& table, DumpOutput& out, uint64_t highestKey, uint32_t declared)
      : table_(table), out_(out), highest_(highestKey), declared_(declared) {}

  bool visit(const RowInput& in) override {
    if (ReadDumpRow(table_, in, row_) != kOk) return fail(in);
    for (uint32_t column = 0; column < row_.values.size(); ++column) {
      const RawValue* v = row_.at(column);
      if (v && !ValidDumpText(*v)) return fail(in);
    }
    if (row_.live && !row_.candidate) highest_ = std::max(highest_, row_.key);
    DumpLine line(width());
    for (uint32_t column = 1; column < row_.values.size(); ++column) {
      if (const RawValue* v = row_.at(column))
        line.stored(column, v->serialType, v->data, v->size, table_.reader().textEncoding());
    }
    const bool newKey = row_.candidate || row_.key == 0;
    line.integer(0, static_cast<int64_t>(newKey ? ++highest_ : row_.key));
    if (!newKey) highest_ = std::max(highest_, row_.key);
    out_.write(line.finish());
    return true;
  }

  int result() const { return liveFailed_ ? kInvalidInput : kOk; }

 private:
  bool fail(const RowInput& in) {
    if (in.deleted == 0) liveFailed_ = true;
    return false;
  }

  // The declared column count; without a readable schema, the record shape (what the live rows
  // showed, or that of the classic layout).
  uint32_t width() {
    if (declared_ != 0) return declared_;
    return std::max<uint32_t>(table_.columnCount(), 1);
  }

  TableContext& table_;
  DumpOutput& out_;
  uint64_t highest_;
  uint32_t declared_;
  bool liveFailed_ = false;
  DumpRow row_;
};

}  // namespace

int dumpContacts(const std::string& dbPath, const std::string& outPath, uint64_t highestKey) {
  return RunTableDump<ContactDump>(kContactTable, dbPath, outPath, highestKey);
}

}  // namespace qm
