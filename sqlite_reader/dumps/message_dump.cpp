// The message table dump. Live rows are written as stored. Recovered rows are written ready to
// be inserted again: a new row key after every key in use, an identifier made from that key,
// the time of the dump as their date, and the flags of a finished, read message. The columns are
// found by name (the message descriptor), so every layout of the table dumps alike.
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "platform/status.h"
#include "sqlite_reader/date_text.h"
#include "sqlite_reader/dumps/dump_line.h"
#include "sqlite_reader/dumps/dump_row.h"
#include "sqlite_reader/dumps/table_dumps.h"
#include "sqlite_reader/table_read.h"

namespace qm {
namespace {

using namespace message_column;

// An account identifier as the device writes one: 36 characters from "-" to "z".
bool PlausibleAccountGuid(const RawValue& v) {
  if (v.serialType < 13 || (v.serialType & 1) == 0) return true;
  if (v.size != 36) return false;
  return std::all_of(v.data, v.data + v.size, [](uint8_t c) { return c >= '-' && c <= 'z'; });
}

class MessageDump : public RowVisitor {
 public:
  MessageDump(TableContext& table, DumpOutput& out, uint64_t highestKey, uint32_t declared)
      : table_(table),
        map_(table.columns(kMessageTable)),
        out_(out),
        highest_(highestKey),
        declared_(declared) {
    now2001_ = static_cast<int64_t>(std::time(nullptr)) - kSeconds1970To2001;
  }

  bool visit(const RowInput& in) override {
    if (ReadDumpRow(table_, in, row_) != kOk) return fail(in);
    if (const RawValue* t = at(kText); t && !ValidDumpText(*t)) return fail(in);
    if (row_.live) {
      highest_ = std::max(highest_, row_.key);
    } else if (const RawValue* g = at(kAccountGuid); g && !PlausibleAccountGuid(*g)) {
      return fail(in);
    }
    const int32_t body = map_.columnOf(kBody);
    DumpLine line(width());
    for (uint32_t column = 1; column < row_.values.size(); ++column) {
      const RawValue* v = row_.at(column);
      if (!v) continue;
      if (static_cast<int32_t>(column) == body && v->serialType >= 12)
        line.hex(column, v->data, v->size);
      else
        line.stored(column, v->serialType, v->data, v->size, table_.reader().textEncoding());
    }
    if (row_.live) {
      line.integer(0, static_cast<int64_t>(row_.key));
    } else {
      restore(line);
    }
    out_.write(line.finish());
    return true;
  }

  int result() const { return liveFailed_ ? kInvalidInput : kOk; }

 private:
  bool fail(const RowInput& in) {
    if (in.deleted == 0) liveFailed_ = true;
    return false;
  }

  // The value of a column of the message descriptor; nullptr when the row or table has none.
  const RawValue* at(uint8_t role) const {
    const int32_t column = map_.columnOf(role);
    return column < 0 ? nullptr : row_.at(static_cast<uint32_t>(column));
  }

  void set(DumpLine& line, uint8_t role, int64_t value) const {
    const int32_t column = map_.columnOf(role);
    if (column >= 0) line.integer(static_cast<uint32_t>(column), value);
  }

  // The line has the declared column count; a table the schema does not describe uses the
  // count its live rows showed.
  uint32_t width() const {
    return declared_ != 0 ? declared_ : std::max<uint32_t>(table_.columnCount(), 1);
  }

  void restore(DumpLine& line) {
    const uint64_t key = ++highest_;
    line.integer(0, static_cast<int64_t>(key));
    char guid[64];
    std::snprintf(guid, sizeof guid, "27B99F78-F6F0-475F-8BA1-%012llX",
                  static_cast<unsigned long long>(key));
    if (const int32_t column = map_.columnOf(kGuid); column >= 0)
      line.text(static_cast<uint32_t>(column), guid);
    const RawValue* fromMe = at(kFromMe);
    const bool sent = fromMe && fromMe->serialType == 9;
    // The unit the table's live rows vote for, so that one odd row cannot change the others.
    const int64_t now =
        table_.dateUnit() == DateUnit::kNanoseconds ? now2001_ * 1000000000 : now2001_;
    set(line, kDate, now);
    set(line, kDateRead, sent ? 0 : now);
    set(line, kIsFinished, 1);
    set(line, kIsRead, sent ? 0 : 1);
  }

  TableContext& table_;
  const ColumnMap& map_;
  DumpOutput& out_;
  uint64_t highest_;
  uint32_t declared_;
  int64_t now2001_ = 0;
  bool liveFailed_ = false;
  DumpRow row_;
};

}  // namespace

int dumpMessages(const std::string& dbPath, const std::string& outPath, uint64_t highestKey) {
  return RunTableDump<MessageDump>(kMessageTable, dbPath, outPath, highestKey);
}

}  // namespace qm
