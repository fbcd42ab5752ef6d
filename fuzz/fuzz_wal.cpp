// PageReader over a database image with a write-ahead log: the input is a 4-byte little-endian
// length, that many bytes of main file, then the log. Opens both, then reads every table a few
// decoders know, with the deleted-row search over the old page versions.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sqlite_reader/address_book_records.h"
#include "sqlite_reader/generic_rows.h"
#include "sqlite_reader/page_reader.h"
#include "sqlite_reader/table_read.h"
#include "sqlite_reader/tables/decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const size_t mainSize = uint32_t{data[0]} | uint32_t{data[1]} << 8 | uint32_t{data[2]} << 16 |
                          uint32_t{data[3]} << 24;
  if (mainSize > size - 4) return 0;
  const char* bytes = reinterpret_cast<const char*>(data + 4);
  qm::PageReader reader;
  if (reader.openImage(std::string(bytes, mainSize),
                       std::string(bytes + mainSize, size - 4 - mainSize)) != 0)
    return 0;
  std::vector<qm::AbPerson> people;
  qm::readTable<qm::AbPerson>(reader, "ABPerson", qm::decodePersonRow, people);
  std::vector<qm::SmsMessage> messages;
  qm::readTable<qm::SmsMessage>(reader, "message", qm::decodeMessageRow, messages);
  for (const char* table : {"t", "u"}) {
    std::vector<qm::GenericRow> rows;
    qm::readGenericRows(reader, table, rows);
  }
  return 0;
}
