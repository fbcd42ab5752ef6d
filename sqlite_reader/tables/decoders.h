// One row decoder per table: turns a live cell (cell mode) or a record found in free space
// (candidate mode) into a category record. Each returns 0 to keep the record and kInvalidInput
// to drop it (damaged bytes, bad text, a value beyond the record, or the table's keep rule).
// Column numbers count from 0; integer columns take serial types 1 to 4 as unsigned numbers and
// the constants 0 and 1 as 0 and 1.
#pragma once

#include "sqlite_reader/call_entry.h"
#include "sqlite_reader/contact_entry.h"
#include "sqlite_reader/note_entry.h"
#include "sqlite_reader/row_decoding.h"
#include "sqlite_reader/sms_records.h"
#include "sqlite_reader/whatsapp_records.h"

namespace qm {

class PageReader;

// message: 2 text, 5 handle key, 15 date (base 2001), 21 the constant one -> isFromMe. A
// recovered record needs a text; a live row without one may carry an attachment.
int decodeMessageRow(PageReader& reader, const RowInput& in, SmsMessage& out);
// handle: 1 the partner's address.
int decodeHandleRow(PageReader& reader, const RowInput& in, SmsHandle& out);
// attachment: 4 the file name.
int decodeAttachmentRow(PageReader& reader, const RowInput& in, SmsAttachment& out);
// message_attachment_join: 0 message key, 1 attachment key.
int decodeAttachmentLinkRow(PageReader& reader, const RowInput& in, AttachmentLink& out);
// ABPersonFullTextSearch_content: 1+2 name, 7 company, 16 phones, 17 e-mail, 18 address,
// 19 social profile, 20 home page.
int decodeContactRow(PageReader& reader, const RowInput& in, ContactEntry& out);
// ZCALLRECORD: 8 direction (0 incoming), 10 date (base 2001), 11 duration, 12 address.
int decodeCallRecordRow(PageReader& reader, const RowInput& in, CallEntry& out);
// call: 1 address, 2 date (base 1970), 3 duration, 4 direction (0 incoming).
int decodeCallRow(PageReader& reader, const RowInput& in, CallEntry& out);
// ZNOTE: 11 note key, 13 date (base 1970), 14 title.
int decodeNoteRow(PageReader& reader, const RowInput& in, NoteEntry& out);
// ZNOTEBODY: 3 note key, 4 HTML body.
int decodeNoteBodyRow(PageReader& reader, const RowInput& in, NoteEntry& out);
// ZWAMESSAGE: 12 constant one -> isFromMe, 19 session, 20 member, 22 media item (tables of more
// than 28 columns), 25 date (base 2001), 32 text.
int decodeWaMessageRow(PageReader& reader, const RowInput& in, WaMessage& out);
// ZWACHATSESSION: 20 partner identifier up to its at sign, 23 title.
int decodeWaSessionRow(PageReader& reader, const RowInput& in, WaSession& out);
// ZWAGROUPMEMBER: 7 session, 10 name, 12 identifier up to its at sign.
int decodeWaMemberRow(PageReader& reader, const RowInput& in, WaMember& out);
// ZWAMEDIAITEM: 18 media path.
int decodeWaMediaItemRow(PageReader& reader, const RowInput& in, WaMediaItem& out);

}  // namespace qm
