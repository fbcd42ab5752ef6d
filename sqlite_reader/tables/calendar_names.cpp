// Calendar and Location: the names an item's calendar_id and location_id point at.
#include "sqlite_reader/tables/decoder_support.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {
namespace {

enum : uint8_t { kTitle = kNameRole };
constexpr ColumnSpec kCalendarColumns[] = {{kTitle, "title", 2}};
constexpr ColumnSpec kLocationColumns[] = {{kTitle, "title", 1}};

}  // namespace

int decodeKeyedNameRow(TableContext& table, const TableDescriptor& descriptor, const RowInput& in,
                       CalendarName& out) {
  const ColumnMap& map = table.columns(descriptor);
  RecordCursor c;
  if (StartRow(table, in, c) != kOk) return kInvalidInput;
  out.deleted = in.deleted;
  out.key = RecordRowId(in, c);
  while (c.next()) {
    if (map.roleAt(c.column()) == kNameRole && c.text(out.title) != kOk) return kInvalidInput;
  }
  if (c.status() != kOk) return kInvalidInput;
  table.learnShape(in, c);
  // A name without its key joins nothing.
  return out.key == 0 || out.title.empty() ? kInvalidInput : kOk;
}

const TableDescriptor kCalendarTable{"Calendar", 32, kCalendarColumns};
const TableDescriptor kLocationTable{"Location", 9, kLocationColumns};

int decodeCalendarRow(TableContext& table, const RowInput& in, CalendarName& out) {
  return decodeKeyedNameRow(table, kCalendarTable, in, out);
}

int decodeLocationRow(TableContext& table, const RowInput& in, CalendarName& out) {
  return decodeKeyedNameRow(table, kLocationTable, in, out);
}

}  // namespace qm
