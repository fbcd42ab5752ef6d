// Row decoders over arbitrary cells and candidates. The first byte picks the decoder and the
// mode; the rest is the page the cell or candidate starts on. The reader's file repeats the
// input so that overflow chains lead somewhere.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sqlite_reader/page_reader.h"
#include "sqlite_reader/table_read.h"
#include "sqlite_reader/tables/decoders.h"

namespace {

std::string Image(const uint8_t* data, size_t size) {
  std::string image(512 * 4, '\0');
  image.replace(0, 16, std::string("SQLite format 3\0", 16));
  image[16] = 2, image[17] = 0;  // 512-byte pages
  image[59] = 1;
  for (size_t i = 512; i < image.size() && size > 0; ++i)
    image[i] = static_cast<char>(data[i % size]);
  return image;
}

template <typename Record>
void Decode(qm::PageReader& reader, qm::RowDecoder<Record> decode, const qm::RowInput& in) {
  Record r;
  decode(reader, in, r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  qm::PageReader local;
  qm::PageReader* reader = &local;
  if (reader->openImage(Image(data + 1, size - 1)) != 0) return 0;
  const uint8_t pick = data[0];
  qm::RowInput in;
  in.bytes = data + 1;
  in.pageSpace = static_cast<uint32_t>(size - 1);
  in.extentEnd = in.pageSpace;
  in.mode = (pick & 0x80) ? qm::RowMode::kCandidate : qm::RowMode::kCell;
  in.deleted = (pick & 0x80) ? 1 : 0;
  reader->waMessageColumns = (pick & 0x40) ? 34 : 28;
  reader->callColumns = (pick & 0x20) ? 0 : 13;
  switch (pick % 13) {
    case 0:
      Decode<qm::SmsMessage>(*reader, qm::decodeMessageRow, in);
      break;
    case 1:
      Decode<qm::SmsHandle>(*reader, qm::decodeHandleRow, in);
      break;
    case 2:
      Decode<qm::SmsAttachment>(*reader, qm::decodeAttachmentRow, in);
      break;
    case 3:
      Decode<qm::AttachmentLink>(*reader, qm::decodeAttachmentLinkRow, in);
      break;
    case 4:
      Decode<qm::ContactEntry>(*reader, qm::decodeContactRow, in);
      break;
    case 5:
      Decode<qm::CallEntry>(*reader, qm::decodeCallRecordRow, in);
      break;
    case 6:
      Decode<qm::CallEntry>(*reader, qm::decodeCallRow, in);
      break;
    case 7:
      Decode<qm::NoteEntry>(*reader, qm::decodeNoteRow, in);
      break;
    case 8:
      Decode<qm::NoteEntry>(*reader, qm::decodeNoteBodyRow, in);
      break;
    case 9:
      Decode<qm::WaMessage>(*reader, qm::decodeWaMessageRow, in);
      break;
    case 10:
      Decode<qm::WaSession>(*reader, qm::decodeWaSessionRow, in);
      break;
    case 11:
      Decode<qm::WaMember>(*reader, qm::decodeWaMemberRow, in);
      break;
    default:
      Decode<qm::WaMediaItem>(*reader, qm::decodeWaMediaItemRow, in);
      break;
  }
  return 0;
}
