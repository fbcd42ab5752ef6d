// Every table a decoder reads: the one list a new table's descriptor joins.
#include "sqlite_reader/table_descriptor.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {

std::span<const TableDescriptor* const> AllTables() {
  static const TableDescriptor* const kTables[] = {
      &kMessageTable,   &kHandleTable,      &kAttachmentTable,      &kAttachmentLinkTable,
      &kContactTable,   &kPersonTable,      &kMultiValueTable,      &kCallRecordTable,
      &kCallTable,      &kNoteTable,        &kNoteBodyTable,        &kWaMessageTable,
      &kWaSessionTable, &kWaMemberTable,    &kWaMediaItemTable,     &kCalendarItemTable,
      &kCalendarTable,  &kLocationTable,    &kNoteStoreObjectTable, &kNoteStoreDataTable,
      &kBookmarksTable, &kRemReminderTable, &kRemBaseListTable,     &kRemObjectTable,
  };
  return kTables;
}

}  // namespace qm
