// ZREMCDREMINDER and the list tables of the Reminders app's Core Data stores.
#include "sqlite_reader/stamps.h"
#include "sqlite_reader/tables/decoder_support.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {
namespace {

enum : uint8_t { kTitle, kNotesText, kDue, kCompleted, kCompletionDate, kList, kMarked };
// Positions of the layout the generator writes; stores of other versions are read by name (the
// title column is ZTITLE on phones, ZTITLE1 in some stores of the Mac's app).
constexpr ColumnSpec kReminderColumns[] = {
    {kTitle, "ZTITLE", 23},        {kTitle, "ZTITLE1", -1},
    {kNotesText, "ZNOTES", 21},    {kDue, "ZDUEDATE", 15},
    {kCompleted, "ZCOMPLETED", 4}, {kCompletionDate, "ZCOMPLETIONDATE", 12},
    {kList, "ZLIST", 10},          {kMarked, "ZMARKEDFORDELETION", 7}};

enum : uint8_t { kName = kNameRole, kNameMarked };
constexpr ColumnSpec kBaseListColumns[] = {
    {kName, "ZNAME", 18}, {kName, "ZNAME1", -1}, {kNameMarked, "ZMARKEDFORDELETION", 5}};
constexpr ColumnSpec kObjectColumns[] = {{kName, "ZNAME", -1}, {kName, "ZNAME1", -1}};

}  // namespace

const TableDescriptor kRemReminderTable{"ZREMCDREMINDER", 25, kReminderColumns};
const TableDescriptor kRemBaseListTable{"ZREMCDBASELIST", 22, kBaseListColumns};
const TableDescriptor kRemObjectTable{"ZREMCDOBJECT", 0, kObjectColumns};

int decodeRemReminderRow(TableContext& table, const RowInput& in, ReminderEntry& out) {
  const ColumnMap& map = table.columns(kRemReminderTable);
  RecordCursor c;
  if (StartRow(table, in, c) != kOk) return kInvalidInput;
  out.deleted = in.deleted;
  out.rowId = RecordRowId(in, c);
  Stamp due, done;
  uint32_t marked = 0;
  while (c.next()) {
    switch (map.roleAt(c.column())) {
      case kTitle:
        if (c.text(out.title) != kOk) return kInvalidInput;
        break;
      case kNotesText:
        if (c.text(out.notes) != kOk) return kInvalidInput;
        break;
      case kDue:
        due = c.stamp();
        break;
      case kCompleted:
        c.intValue(out.completed);
        break;
      case kCompletionDate:
        done = c.stamp();
        break;
      case kList:
        c.intValue(out.listKey);
        break;
      case kMarked:
        c.intValue(marked);
        break;
    }
  }
  if (c.status() != kOk) return kInvalidInput;
  table.learnShape(in, c);
  // A reminder in the app's Recently Deleted waits there marked for deletion.
  if (marked != 0) out.deleted = 1;
  out.due = CoreDataDateText(due);
  out.completedDate = CoreDataDateText(done);
  if (out.completed > 1) return kInvalidInput;
  return out.title.empty() ? kInvalidInput : kOk;
}

int decodeRemBaseListRow(TableContext& table, const RowInput& in, CalendarName& out) {
  return decodeKeyedNameRow(table, kRemBaseListTable, in, out);
}

int decodeRemObjectRow(TableContext& table, const RowInput& in, CalendarName& out) {
  return decodeKeyedNameRow(table, kRemObjectTable, in, out);
}

}  // namespace qm
