// One row decoder per table: turns a live cell (cell mode) or a record found in free space
// (candidate mode) into a category record. Each returns 0 to keep the record and kInvalidInput
// to drop it (damaged bytes, bad text, a value beyond the record, or the table's keep rule).
// Columns are found by name in the table's own CREATE TABLE (table_descriptor.h); the positions
// below are those of the classic layout. Integer columns take serial types 1 to 4 as unsigned
// numbers and the constants 0 and 1 as 0 and 1.
#pragma once

#include "sqlite_reader/address_book_records.h"
#include "sqlite_reader/calendar_records.h"
#include "sqlite_reader/call_entry.h"
#include "sqlite_reader/contact_entry.h"
#include "sqlite_reader/note_entry.h"
#include "sqlite_reader/notestore_records.h"
#include "sqlite_reader/reminder_records.h"
#include "sqlite_reader/row_decoding.h"
#include "sqlite_reader/safari_records.h"
#include "sqlite_reader/sms_records.h"
#include "sqlite_reader/table_descriptor.h"
#include "sqlite_reader/whatsapp_records.h"

namespace qm {

class TableContext;

// A table's descriptor with the decoder of its rows.
template <typename Record>
struct TableDecoder {
  const TableDescriptor& table;
  RowDecoder<Record> decode;
};

// message: text (2), handle_id (5), date (15; seconds or, in a nanosecond table, nanoseconds
// since 2001), is_from_me (21, the constant one), and the text archived in attributedBody (8)
// when `text` is empty.
extern const TableDescriptor kMessageTable;
int decodeMessageRow(TableContext& table, const RowInput& in, SmsMessage& out);
// handle: id (1), the partner's address.
extern const TableDescriptor kHandleTable;
int decodeHandleRow(TableContext& table, const RowInput& in, SmsHandle& out);
// attachment: filename (4).
extern const TableDescriptor kAttachmentTable;
int decodeAttachmentRow(TableContext& table, const RowInput& in, SmsAttachment& out);
// message_attachment_join: message_id (0), attachment_id (1).
extern const TableDescriptor kAttachmentLinkTable;
int decodeAttachmentLinkRow(TableContext& table, const RowInput& in, AttachmentLink& out);
// ABPersonFullTextSearch_content: First (1) and Last (2) joined directly, Organization (7),
// Phone (16), Email (17), Address (18), SocialProfile (19), URL (20); the columns are numbered
// ("c15Phone"), and phones come before e-mail whatever the numbers.
extern const TableDescriptor kContactTable;
int decodeContactRow(TableContext& table, const RowInput& in, ContactEntry& out);
// The same, handing out first and last name apart.
int decodeContactParts(TableContext& table, const RowInput& in, ContactEntry& out,
                       std::u16string& first, std::u16string& last);
// ABPerson: the row key, First, Last, Organization.
extern const TableDescriptor kPersonTable;
int decodePersonRow(TableContext& table, const RowInput& in, AbPerson& out);
// ABMultiValue: record_id, property, value.
extern const TableDescriptor kMultiValueTable;
int decodeMultiValueRow(TableContext& table, const RowInput& in, AbMultiValue& out);
// ZCALLRECORD: ZORIGINATED (8, 0 incoming), ZDATE (10, seconds since 2001, integer or float),
// ZDURATION (11, integer or float), ZADDRESS (12, text or blob).
extern const TableDescriptor kCallRecordTable;
int decodeCallRecordRow(TableContext& table, const RowInput& in, CallEntry& out);
// call: address (1), date (2, seconds since 1970), duration (3), flags (4; bit 0 set for an
// outgoing call).
extern const TableDescriptor kCallTable;
int decodeCallRow(TableContext& table, const RowInput& in, CallEntry& out);
// ZNOTE: ZINTEGERID (11), ZMODIFICATIONDATE (13; seconds since 1970, or since 2001 where it is
// declared TIMESTAMP), ZTITLE (14).
extern const TableDescriptor kNoteTable;
int decodeNoteRow(TableContext& table, const RowInput& in, NoteEntry& out);
// ZNOTEBODY: ZOWNER (3), ZCONTENT (4, HTML).
extern const TableDescriptor kNoteBodyTable;
int decodeNoteBodyRow(TableContext& table, const RowInput& in, NoteEntry& out);
// ZWAMESSAGE: ZISFROMME (12, the constant one), ZCHATSESSION (19), ZGROUPMEMBER (20),
// ZMEDIAITEM (22), ZMESSAGEDATE (25, seconds since 2001), ZTEXT (32).
extern const TableDescriptor kWaMessageTable;
int decodeWaMessageRow(TableContext& table, const RowInput& in, WaMessage& out);
// ZWACHATSESSION: ZCONTACTJID (20) up to its at sign, ZPARTNERNAME (23).
extern const TableDescriptor kWaSessionTable;
int decodeWaSessionRow(TableContext& table, const RowInput& in, WaSession& out);
// ZWAGROUPMEMBER: ZCHATSESSION (7), ZCONTACTNAME (10), ZMEMBERJID (12) up to its at sign.
extern const TableDescriptor kWaMemberTable;
int decodeWaMemberRow(TableContext& table, const RowInput& in, WaMember& out);
// ZWAMEDIAITEM: ZMEDIALOCALPATH (18), the media file's path.
extern const TableDescriptor kWaMediaItemTable;
int decodeWaMediaItemRow(TableContext& table, const RowInput& in, WaMediaItem& out);

// CalendarItem: summary (1), location_id (2), description (3), start_date (4) and end_date (6),
// seconds since 2001, all_day (7), calendar_id (8), entity_type (33), a reminder's due_date (35)
// and completion_date (38); kept with a title or a start.
extern const TableDescriptor kCalendarItemTable;
int decodeCalendarItemRow(TableContext& table, const RowInput& in, CalendarEvent& out);
// Rows of a table of names by key (a calendar, a place, a list): the row's key and the text of
// its columns of role kNameRole; kept with both.
inline constexpr uint8_t kNameRole = 0;
int decodeKeyedNameRow(TableContext& table, const TableDescriptor& descriptor, const RowInput& in,
                       CalendarName& out);
// Calendar: title (2); Location: title (1); each with its row key, live rows only keep one.
extern const TableDescriptor kCalendarTable;
int decodeCalendarRow(TableContext& table, const RowInput& in, CalendarName& out);
extern const TableDescriptor kLocationTable;
int decodeLocationRow(TableContext& table, const RowInput& in, CalendarName& out);

// ZICCLOUDSYNCINGOBJECT of NoteStore.sqlite: notes (ZTITLE1, ZFOLDER, ZNOTEDATA, the dates
// ZCREATIONDATE1 or ZCREATIONDATE3 and ZMODIFICATIONDATE1, ZISPASSWORDPROTECTED,
// ZMARKEDFORDELETION), folders (ZTITLE2, ZFOLDERTYPE) and tables (ZTYPEUTI, ZIDENTIFIER,
// ZMERGEABLEDATA1); other objects are dropped.
extern const TableDescriptor kNoteStoreObjectTable;
int decodeNoteStoreObjectRow(TableContext& table, const RowInput& in, NoteStoreObject& out);
// ZICNOTEDATA: ZNOTE (3), ZCRYPTOINITIALIZATIONVECTOR (4), ZDATA (6); kept with data.
extern const TableDescriptor kNoteStoreDataTable;
int decodeNoteStoreDataRow(TableContext& table, const RowInput& in, NoteStoreData& out);
// bookmarks (Safari): parent (2), type (3: 0 bookmark, 1 folder), title (4), url (5), deleted
// (19, a deletion the phone has not synced yet); kept with a title or a URL.
extern const TableDescriptor kBookmarksTable;
int decodeBookmarkRow(TableContext& table, const RowInput& in, SafariBookmark& out);

// ZREMCDREMINDER (the Reminders app's stores): ZTITLE (23), ZNOTES (21), ZDUEDATE (15),
// ZCOMPLETED (4), ZCOMPLETIONDATE (12), ZLIST (10), ZMARKEDFORDELETION (7); kept with a title.
// ZREMCDBASELIST and, in older stores, ZREMCDOBJECT: a list's ZNAME with its key.
extern const TableDescriptor kRemReminderTable;
int decodeRemReminderRow(TableContext& table, const RowInput& in, ReminderEntry& out);
extern const TableDescriptor kRemBaseListTable;
int decodeRemBaseListRow(TableContext& table, const RowInput& in, CalendarName& out);
extern const TableDescriptor kRemObjectTable;
int decodeRemObjectRow(TableContext& table, const RowInput& in, CalendarName& out);

inline const TableDecoder<SmsMessage> kMessages{kMessageTable, decodeMessageRow};
inline const TableDecoder<SmsHandle> kHandles{kHandleTable, decodeHandleRow};
inline const TableDecoder<SmsAttachment> kAttachments{kAttachmentTable, decodeAttachmentRow};
inline const TableDecoder<AttachmentLink> kAttachmentLinks{kAttachmentLinkTable,
                                                           decodeAttachmentLinkRow};
inline const TableDecoder<ContactEntry> kContacts{kContactTable, decodeContactRow};
inline const TableDecoder<AbPerson> kPersons{kPersonTable, decodePersonRow};
inline const TableDecoder<AbMultiValue> kMultiValues{kMultiValueTable, decodeMultiValueRow};
inline const TableDecoder<CallEntry> kCallRecords{kCallRecordTable, decodeCallRecordRow};
inline const TableDecoder<CallEntry> kCalls{kCallTable, decodeCallRow};
inline const TableDecoder<NoteEntry> kNotes{kNoteTable, decodeNoteRow};
inline const TableDecoder<NoteEntry> kNoteBodies{kNoteBodyTable, decodeNoteBodyRow};
inline const TableDecoder<WaMessage> kWaMessages{kWaMessageTable, decodeWaMessageRow};
inline const TableDecoder<WaSession> kWaSessions{kWaSessionTable, decodeWaSessionRow};
inline const TableDecoder<WaMember> kWaMembers{kWaMemberTable, decodeWaMemberRow};
inline const TableDecoder<WaMediaItem> kWaMediaItems{kWaMediaItemTable, decodeWaMediaItemRow};
inline const TableDecoder<CalendarEvent> kCalendarItems{kCalendarItemTable, decodeCalendarItemRow};
inline const TableDecoder<CalendarName> kCalendars{kCalendarTable, decodeCalendarRow};
inline const TableDecoder<CalendarName> kLocations{kLocationTable, decodeLocationRow};
inline const TableDecoder<NoteStoreObject> kNoteStoreObjects{kNoteStoreObjectTable,
                                                             decodeNoteStoreObjectRow};
inline const TableDecoder<NoteStoreData> kNoteStoreDatas{kNoteStoreDataTable,
                                                         decodeNoteStoreDataRow};
inline const TableDecoder<SafariBookmark> kBookmarks{kBookmarksTable, decodeBookmarkRow};
inline const TableDecoder<ReminderEntry> kRemReminders{kRemReminderTable, decodeRemReminderRow};
inline const TableDecoder<CalendarName> kRemBaseLists{kRemBaseListTable, decodeRemBaseListRow};
inline const TableDecoder<CalendarName> kRemObjects{kRemObjectTable, decodeRemObjectRow};

// The columns of `message` other parts look at (the message dump).
namespace message_column {
enum : uint8_t {
  kGuid,
  kText,
  kHandle,
  kBody,
  kAccountGuid,
  kDate,
  kDateRead,
  kIsFinished,
  kFromMe,
  kIsRead,
};
}  // namespace message_column

}  // namespace qm
