// PageReader over arbitrary file bytes: open, then the whole-table read (live rows, free space
// and free pages) of every table a decoder knows, and the generic read of a few names.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sqlite_reader/generic_rows.h"
#include "sqlite_reader/page_reader.h"
#include "sqlite_reader/table_read.h"
#include "sqlite_reader/tables/decoders.h"

namespace {

template <typename Record>
void Read(qm::PageReader& reader, const char* table, qm::RowDecoder<Record> decode) {
  std::vector<Record> out;
  qm::readTable<Record>(reader, table, decode, out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qm::PageReader reader;
  if (reader.openImage(std::string(reinterpret_cast<const char*>(data), size)) != 0) return 0;
  Read<qm::SmsMessage>(reader, "message", qm::decodeMessageRow);
  Read<qm::SmsHandle>(reader, "handle", qm::decodeHandleRow);
  Read<qm::SmsAttachment>(reader, "attachment", qm::decodeAttachmentRow);
  Read<qm::AttachmentLink>(reader, "message_attachment_join", qm::decodeAttachmentLinkRow);
  Read<qm::ContactEntry>(reader, "ABPersonFullTextSearch_content", qm::decodeContactRow);
  Read<qm::AbPerson>(reader, "ABPerson", qm::decodePersonRow);
  Read<qm::AbMultiValue>(reader, "ABMultiValue", qm::decodeMultiValueRow);
  Read<qm::CallEntry>(reader, "ZCALLRECORD", qm::decodeCallRecordRow);
  Read<qm::CallEntry>(reader, "call", qm::decodeCallRow);
  Read<qm::NoteEntry>(reader, "ZNOTE", qm::decodeNoteRow);
  Read<qm::NoteEntry>(reader, "ZNOTEBODY", qm::decodeNoteBodyRow);
  Read<qm::WaMessage>(reader, "ZWAMESSAGE", qm::decodeWaMessageRow);
  Read<qm::WaSession>(reader, "ZWACHATSESSION", qm::decodeWaSessionRow);
  Read<qm::WaMember>(reader, "ZWAGROUPMEMBER", qm::decodeWaMemberRow);
  Read<qm::WaMediaItem>(reader, "ZWAMEDIAITEM", qm::decodeWaMediaItemRow);
  for (const char* table : {"t", "t1", "message"}) {
    std::vector<qm::GenericRow> rows;
    qm::readGenericRows(reader, table, rows);
  }
  return 0;
}
