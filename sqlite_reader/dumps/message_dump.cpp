// The message table dump. Live rows are written as stored. Recovered rows are written ready to
// be inserted again: a new row key after every key in use, an identifier made from that key,
// the time of the dump as their date, and the flags of a finished, read message.
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "platform/status.h"
#include "sqlite_reader/dumps/dump_line.h"
#include "sqlite_reader/dumps/dump_row.h"
#include "sqlite_reader/dumps/table_dumps.h"
#include "sqlite_reader/table_read.h"

namespace qm {
namespace {

constexpr std::string_view kTable = "message";
constexpr int64_t kSeconds1970To2001 = 978307200;

// Columns of the message table the dump looks at.
enum : uint32_t {
  kGuid = 1,
  kText = 2,
  kBody = 8,  // attributed body: written as hexadecimal whatever its type
  kAccountGuid = 13,
  kDate = 15,
  kDateRead = 16,
  kIsFinished = 19,
  kIsFromMe = 21,
  kIsRead = 26,
};

// Dates above this are nanoseconds since 2001 (seconds would reach it only in the year 5000).
constexpr int64_t kNanosecondDates = 100000000000;

// An account identifier as the device writes one: 36 characters from "-" to "z".
bool PlausibleAccountGuid(const RawValue& v) {
  if (v.serialType < 13 || (v.serialType & 1) == 0) return true;
  if (v.size != 36) return false;
  return std::all_of(v.data, v.data + v.size, [](uint8_t c) { return c >= '-' && c <= 'z'; });
}

class MessageDump : public RowVisitor {
 public:
  MessageDump(PageReader& reader, DumpOutput& out, uint64_t highestKey, uint32_t declared)
      : reader_(reader), out_(out), highest_(highestKey), declared_(declared) {
    now2001_ = static_cast<int64_t>(std::time(nullptr)) - kSeconds1970To2001;
  }

  bool visit(const RowInput& in) override {
    if (ReadDumpRow(reader_, in, kTable, row_) != kOk) return fail(in);
    if (const RawValue* t = row_.at(kText); t && !ValidDumpText(*t)) return fail(in);
    if (row_.live) {
      reader_.messageColumns = static_cast<uint32_t>(row_.values.size());
      highest_ = std::max(highest_, row_.key);
      if (const RawValue* d = row_.at(kDate);
          d && d->serialType >= 1 && d->serialType <= 6 && SignedInteger(*d) > kNanosecondDates)
        nanoseconds_ = true;
    } else if (const RawValue* g = row_.at(kAccountGuid); g && !PlausibleAccountGuid(*g)) {
      return fail(in);
    }
    DumpLine line(width());
    for (uint32_t column = 1; column < row_.values.size(); ++column) {
      const RawValue* v = row_.at(column);
      if (!v) continue;
      if (column == kBody && v->serialType >= 12)
        line.hex(column, v->data, v->size);
      else
        line.stored(column, v->serialType, v->data, v->size, reader_.textEncoding());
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

  // The line has the declared column count; a table the schema does not describe uses the
  // count its live rows showed.
  uint32_t width() const {
    return declared_ != 0 ? declared_ : std::max<uint32_t>(reader_.messageColumns, 1);
  }

  void restore(DumpLine& line) {
    const uint64_t key = ++highest_;
    line.integer(0, static_cast<int64_t>(key));
    char guid[64];
    std::snprintf(guid, sizeof guid, "27B99F78-F6F0-475F-8BA1-%012llX",
                  static_cast<unsigned long long>(key));
    line.text(kGuid, guid);
    const RawValue* fromMe = row_.at(kIsFromMe);
    const bool sent = fromMe && fromMe->serialType == 9;
    const int64_t now = nanoseconds_ ? now2001_ * 1000000000 : now2001_;
    line.integer(kDate, now);
    line.integer(kDateRead, sent ? 0 : now);
    line.integer(kIsFinished, 1);
    line.integer(kIsRead, sent ? 0 : 1);
  }

  PageReader& reader_;
  DumpOutput& out_;
  uint64_t highest_;
  uint32_t declared_;
  int64_t now2001_ = 0;
  bool nanoseconds_ = false;
  bool liveFailed_ = false;
  DumpRow row_;
};

}  // namespace

int dumpMessages(const std::string& dbPath, const std::string& outPath, uint64_t highestKey) {
  return RunTableDump<MessageDump>(kTable, dbPath, outPath, highestKey);
}

}  // namespace qm
