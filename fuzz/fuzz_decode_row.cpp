// Row decoders over arbitrary cells and candidates. The first byte picks the decoder and the
// mode; the rest is the page the cell or candidate starts on. The reader's file repeats the
// input so that overflow chains lead somewhere.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sqlite_reader/page_reader.h"
#include "sqlite_reader/table_context.h"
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

// Decodes `in` as a row of the table of `decoder`. The file's schema does not describe the table,
// so its columns lie at their classic positions and candidates take its classic shape.
template <typename Record>
void Decode(qm::PageReader& reader, const qm::TableDecoder<Record>& decoder,
            const qm::RowInput& in) {
  qm::TableContext table(reader, decoder.table);
  Record r;
  decoder.decode(table, in, r);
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
  switch (pick % 18) {
    case 0:
      Decode(*reader, qm::kMessages, in);
      break;
    case 1:
      Decode(*reader, qm::kHandles, in);
      break;
    case 2:
      Decode(*reader, qm::kAttachments, in);
      break;
    case 3:
      Decode(*reader, qm::kAttachmentLinks, in);
      break;
    case 4:
      Decode(*reader, qm::kContacts, in);
      break;
    case 5:
      Decode(*reader, qm::kCallRecords, in);
      break;
    case 6:
      Decode(*reader, qm::kCalls, in);
      break;
    case 7:
      Decode(*reader, qm::kNotes, in);
      break;
    case 8:
      Decode(*reader, qm::kNoteBodies, in);
      break;
    case 9:
      Decode(*reader, qm::kWaMessages, in);
      break;
    case 10:
      Decode(*reader, qm::kWaSessions, in);
      break;
    case 11:
      Decode(*reader, qm::kWaMembers, in);
      break;
    case 12:
      Decode(*reader, qm::kWaMediaItems, in);
      break;
    case 13:
      Decode(*reader, qm::kPersons, in);
      break;
    case 15:
      Decode(*reader, qm::kBookmarks, in);
      break;
    case 16:
      Decode(*reader, qm::kRemReminders, in);
      break;
    case 17:
      Decode(*reader, qm::kRemBaseLists, in);
      break;
    default:
      Decode(*reader, qm::kMultiValues, in);
      break;
  }
  return 0;
}
