// The deleted-row searches over arbitrary page bytes: three pages of a small database whose
// schema names a few known tables, one the tables' root and two free-list leaves behind a
// trunk. Every table is read whole (live rows, the four page searches and the later ones, the
// free-page search; the message table, which the schema does not declare, with the record shape
// its live cells show or that of the classic layout); the page searches also run alone over the
// first page with a column count taken from the input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sqlite_reader/page_reader.h"
#include "sqlite_reader/page_scan.h"
#include "sqlite_reader/table_read.h"
#include "sqlite_reader/tables/decoders.h"

namespace {

constexpr uint32_t kPage = 512;

void PutVarint(std::string& out, uint64_t v) {
  uint8_t buf[10];
  int n = 0;
  do {
    buf[n++] = static_cast<uint8_t>(v & 0x7F);
    v >>= 7;
  } while (v != 0);
  for (int i = n - 1; i >= 0; --i)
    out.push_back(static_cast<char>(buf[i] | (i > 0 ? 0x80 : 0)));
}

// A schema row: type, name, table name, root page 2, SQL (or NULL).
std::string SchemaCell(int64_t key, const std::string& type, const std::string& name,
                       const std::string& table, const std::string& sql) {
  std::string header, body;
  for (const std::string* s : {&type, &name, &table}) {
    PutVarint(header, 13 + 2 * s->size());
    body += *s;
  }
  header.push_back(1);  // root page: one byte
  body.push_back(2);
  PutVarint(header, sql.empty() ? 0 : 13 + 2 * sql.size());
  body += sql;
  std::string record;
  PutVarint(record, header.size() + 1);
  record += header + body;
  std::string cell;
  PutVarint(cell, record.size());
  PutVarint(cell, static_cast<uint64_t>(key));
  return cell + record;
}

std::string Skeleton() {
  std::string file(5 * kPage, '\0');
  std::memcpy(file.data(), "SQLite format 3", 16);
  file[16] = static_cast<char>(kPage >> 8), file[17] = static_cast<char>(kPage & 0xFF);
  file[18] = file[19] = 1;
  file[21] = 64, file[22] = 32, file[23] = 32;
  file[31] = 5;  // pages
  file[35] = 3;  // first trunk
  file[39] = 3;  // free pages
  file[47] = 4;  // schema format
  file[59] = 1;  // UTF-8
  const std::string cells[] = {
      SchemaCell(1, "table", "handle", "handle",
                 "CREATE TABLE handle (ROWID INTEGER PRIMARY KEY, id TEXT, country TEXT, "
                 "service TEXT, uncanonicalized_id TEXT)"),
      SchemaCell(2, "table", "ZNOTEBODY", "ZNOTEBODY",
                 "CREATE TABLE ZNOTEBODY (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT "
                 "INTEGER, ZOWNER INTEGER, ZCONTENT TEXT, ZX VARCHAR, ZY BLOB)"),
      SchemaCell(3, "index", "i", "message", ""),
  };
  uint32_t top = kPage;
  uint8_t* p = reinterpret_cast<uint8_t*>(file.data());
  p[100] = 13;
  p[104] = 3;
  for (int i = 0; i < 3; ++i) {
    top -= static_cast<uint32_t>(cells[i].size());
    std::memcpy(p + top, cells[i].data(), cells[i].size());
    p[108 + 2 * i] = static_cast<uint8_t>(top >> 8), p[109 + 2 * i] = top & 0xFF;
  }
  p[105] = static_cast<uint8_t>(top >> 8), p[106] = top & 0xFF;
  // Page 3: the trunk, listing pages 4 and 5.
  uint8_t* trunk = p + 2 * kPage;
  trunk[7] = 2, trunk[11] = 4, trunk[15] = 5;
  return file;
}

template <typename Record>
void Read(qm::PageReader& reader, const char* table, qm::RowDecoder<Record> decode) {
  std::vector<Record> out;
  qm::readTable<Record>(reader, table, decode, out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string skeleton = Skeleton();
  if (size < 1) return 0;
  const uint32_t n = 1 + data[0] % 60;
  ++data, --size;
  std::string file = skeleton;
  // The input fills page 2, then pages 4 and 5.
  const size_t first = size < kPage ? size : kPage;
  std::memcpy(file.data() + kPage, data, first);
  if (size > first) {
    const size_t rest = size - first < 2 * kPage ? size - first : 2 * kPage;
    std::memcpy(file.data() + 3 * kPage, data + first, rest);
  }

  // The page searches alone, over page 2 as a leaf.
  const auto* page = reinterpret_cast<const uint8_t*>(file.data()) + kPage;
  qm::LeafLayout leaf;
  if (leaf.load(page, 1, kPage)) {
    std::vector<qm::Proposal> proposals;
    qm::ScanFreeblocks(leaf, n, n == 38, proposals);
    qm::ScanBehindHighestCell(leaf, n, proposals);
    qm::ScanUnallocatedGap(leaf, n, proposals);
    qm::ScanStalePointers(leaf, n, proposals);
    for (const qm::Proposal& p : proposals) {
      if (p.offset >= kPage) __builtin_trap();
    }
  }

  qm::PageReader reader;
  if (reader.openImage(file) != 0) return 0;
  Read<qm::SmsHandle>(reader, "handle", qm::decodeHandleRow);
  Read<qm::NoteEntry>(reader, "ZNOTEBODY", qm::decodeNoteBodyRow);
  Read<qm::SmsMessage>(reader, "message", qm::decodeMessageRow);
  return 0;
}
