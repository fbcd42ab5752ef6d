// Opening files, the free list, root pages and damaged structures of the page reader.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/status.h"
#include "sqlite_reader/btree_page.h"
#include "sqlite_reader/generic_rows.h"
#include "sqlite_reader/page_reader.h"
#include "sqlite_reader/record_sort.h"
#include "sqlite_reader/table_read.h"
#include "sqlite_reader/tables/decoders.h"
#include "sqlite_reader/varint.h"
#include "tests/sqlite_reader/record_builder.h"
#include "tests/sqlite_reader/test_db.h"

namespace qm::test {
namespace {

// Reads a whole file into a string. A failed read is recorded with EXPECT and whatever was read is
// returned.
std::string ReadImage(const std::string& path) {
  std::string image;
  EXPECT_EQ(ReadWholeFile(path, image), 0);
  return image;
}

// Writes `v` big-endian at byte offset `at`, the byte order page numbers have in the file. For
// example, 0x00000102 becomes 00 00 01 02.
void Put32(std::string& image, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    image[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

TEST(PageReader, OpenChecksTheFile) {
  PageReader reader;
  // A missing file passes the system error through. A 100-byte image is reported as a short read,
  // and 4096 bytes without the header string as invalid.
  EXPECT_EQ(reader.open(TempDir() + "/missing.db"), ENOENT);
  EXPECT_EQ(reader.openImage(std::string(100, 'x')), kShortRead);
  EXPECT_EQ(reader.openImage(std::string(4096, 'x')), kInvalidInput);
  std::string lower = EmptyImage();
  // The header string is matched without regard to case, so this lowercase form still opens.
  lower.replace(0, 16, std::string("sqlite FORMAT 3\0", 16));
  EXPECT_EQ(reader.openImage(lower), kOk);
  std::string badSize = EmptyImage();
  badSize[16] = 0x03, badSize[17] = 0x00;  // 768 is no power of two
  EXPECT_EQ(reader.openImage(badSize), kInvalidInput);
  // The failed open leaves the reader closed even though the previous open succeeded, and reading
  // a page then fails.
  EXPECT_FALSE(reader.isOpen());
  PageBuffer page;
  EXPECT_EQ(reader.readPage(0, page), kInvalidInput);
}

TEST(PageReader, FreeListLeavesOnlyAndCyclesEnd) {
  TestDb db("freelist.db", 1024);
  db.exec("CREATE TABLE t(a INTEGER PRIMARY KEY, b TEXT)");
  db.exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<2000) "
      "INSERT INTO t(b) SELECT printf('%050d', i) FROM n");
  db.close();
  PageReader reader;
  ASSERT_EQ(reader.open(db.path()), 0);
  // Rows that were only ever inserted leave no free pages.
  EXPECT_TRUE(reader.freePages.empty());

  TestDb db2("freelist2.db", 1024);
  db2.exec("CREATE TABLE t(a INTEGER PRIMARY KEY, b TEXT)");
  db2.exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<2000) "
      "INSERT INTO t(b) SELECT printf('%050d', i) FROM n");
  db2.exec("DELETE FROM t WHERE a > 100");
  db2.close();
  std::string image = ReadImage(db2.path());
  ASSERT_EQ(reader.openImage(image), 0);
  ASSERT_FALSE(reader.freePages.empty());
  // The header word at byte 32 is the 1-based number of the first trunk page. Subtracting one
  // gives the 0-based index readPage uses.
  const uint32_t trunk = (uint8_t(image[32]) << 24 | uint8_t(image[33]) << 16 |
                          uint8_t(image[34]) << 8 | uint8_t(image[35])) -
                         1;
  // Only the leaf pages a trunk lists are reported, never the trunk page itself.
  for (const uint32_t p : reader.freePages)
    EXPECT_NE(p, trunk);
  const size_t listed = reader.freePages.size();
  // The trunk's next pointer aimed back at itself: the walk stops, nothing is listed twice.
  Put32(image, size_t{trunk} * 1024, trunk + 1);
  ASSERT_EQ(reader.openImage(image), 0);
  EXPECT_EQ(reader.freePages.size(), listed);
}

TEST(PageReader, RootPagesOfTablesIndexesAndTriggers) {
  TestDb db("roots.db");
  db.exec("CREATE TABLE t(a INTEGER PRIMARY KEY, b TEXT)");
  db.exec("CREATE INDEX t_b ON t(b)");
  db.exec("CREATE TRIGGER t_trigger AFTER INSERT ON t BEGIN SELECT 1; END");
  db.exec("CREATE VIEW t_view AS SELECT * FROM t");
  db.exec("INSERT INTO t(b) VALUES ('x'), ('y')");
  db.close();
  PageReader reader;
  ASSERT_EQ(reader.open(db.path()), 0);
  // The table and its index; the trigger's and view's root column of 0 names no page.
  EXPECT_EQ(reader.findRootPages("t").size(), 2u);
  EXPECT_TRUE(reader.findRootPages("nothing").empty());
  std::vector<SmsHandle> rows;
  // Reading through all root pages of "t" visits its index too, but only the table yields rows.
  EXPECT_EQ(readTable<SmsHandle>(reader, "t", decodeHandleRow, rows, false), 0);
  EXPECT_EQ(rows.size(), 2u);  // the index page adds no rows
}

TEST(PageReader, SingleCellIsReadThroughTheContentStart) {
  TestDb db("one_cell.db");
  db.exec("CREATE TABLE t(a INTEGER PRIMARY KEY, b TEXT)");
  db.exec("INSERT INTO t(b) VALUES ('only row')");
  db.close();
  std::string image = ReadImage(db.path());
  PageReader reader;
  ASSERT_EQ(reader.openImage(image), 0);
  const uint32_t root = *reader.findRootPages("t").begin();
  // Point the single cell pointer at the page header; the content-area start still finds it.
  image[size_t{root} * 4096 + 8] = 0, image[size_t{root} * 4096 + 9] = 0;
  ASSERT_EQ(reader.openImage(image), 0);
  std::vector<GenericRow> rows;
  ASSERT_EQ(readGenericRows(reader, "t", rows), 0);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].values[1].bytes, "only row");
}

TEST(PageReader, LoopsInTreesAndOverflowChainsEnd) {
  // With 512-byte pages, 300 rows give the table an interior root, and row 5's 2000-character text
  // needs an overflow chain.
  TestDb db("loops.db", 512);
  db.exec("CREATE TABLE t(a INTEGER PRIMARY KEY, b TEXT)");
  db.exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<300) "
      "INSERT INTO t(b) SELECT CASE WHEN i = 5 THEN printf('%02000d', i) ELSE 'short' END FROM n");
  db.close();
  std::string image = ReadImage(db.path());
  PageReader reader;
  ASSERT_EQ(reader.openImage(image), 0);
  const uint32_t root = *reader.findRootPages("t").begin();
  PageBuffer buffer;
  ASSERT_EQ(reader.readPage(root, buffer), 0);
  const uint8_t* page = buffer.data();
  ASSERT_EQ(page[0], kTableInteriorPage);
  // Every child pointer and every overflow pointer aimed at the root page.
  std::string broken = image;
  // Bytes 8 to 11 of an interior page header are the right-child pointer. Each cell's first four
  // bytes are a left-child pointer, and all of them are aimed at the root's own 1-based number.
  Put32(broken, size_t{root} * 512 + 8, root + 1);
  const BtreeHeader h = ReadBtreeHeader(page, root, 512);
  for (uint32_t i = 0; i < h.cellCount; ++i) {
    const uint32_t cell = Read16(page + h.pointerArray + 2 * i);
    Put32(broken, size_t{root} * 512 + cell, root + 1);
  }
  ASSERT_EQ(reader.openImage(broken), 0);
  std::vector<GenericRow> rows;
  EXPECT_EQ(readGenericRows(reader, "t", rows), 0);
  // Every path leads back to the root, so no leaf is reached. The read still returns 0 with no
  // rows.
  EXPECT_TRUE(rows.empty());
  // An overflow chain that comes back to its own page drops that row only.
  ASSERT_EQ(reader.openImage(image), 0);
  rows.clear();
  ASSERT_EQ(readGenericRows(reader, "t", rows), 0);
  ASSERT_EQ(rows.size(), 300u);
  std::string looped = image;
  for (uint32_t p = 0; p < reader.pageCount(); ++p) {
    PageBuffer q;
    ASSERT_EQ(reader.readPage(p, q), 0);
    // Table b-tree pages start with a nonzero type byte, and a chain's last page has a next
    // pointer of 0. Pages whose first word reads 1 to 255 are taken here as inner overflow pages,
    // and each is made to point at itself.
    if (q[0] == 0 && q[1] == 0 && q[2] == 0 && q[3] != 0) Put32(looped, size_t{p} * 512, p + 1);
  }
  ASSERT_EQ(reader.openImage(looped), 0);
  rows.clear();
  EXPECT_EQ(readGenericRows(reader, "t", rows), 0);
  EXPECT_EQ(rows.size(), 299u);
}

// A file cut at every page: each cut that costs a row is counted as damage, saying where the file
// ends and how long it was, and a cut that costs none is not.
TEST(PageReader, CutFilesSayWhereTheyEnd) {
  TestDb db("cut.db", 512);
  db.exec("CREATE TABLE t(a INTEGER PRIMARY KEY, b TEXT)");
  db.exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<200) "
      "INSERT INTO t(b) SELECT CASE WHEN i % 50 = 0 THEN printf('%01500d', i) ELSE 'row' END "
      "FROM n");
  db.close();
  const std::string image = ReadImage(db.path());
  // The library's row count on the intact file is the reference for every cut below.
  const size_t all = LibraryRows(db.path(), "t").size();
  const uint32_t pages = static_cast<uint32_t>(image.size() / 512);
  size_t cutRows = 0;
  for (uint32_t kept = 1; kept <= pages; ++kept) {
    SCOPED_TRACE(kept);
    PageReader reader;
    // Every prefix of whole pages must still open, from just the first page to the whole file.
    ASSERT_EQ(reader.openImage(image.substr(0, size_t{kept} * 512)), 0);
    std::vector<GenericRow> rows;
    (void)readGenericRows(reader, "t", rows);
    // Damage is reported exactly when rows are missing.
    EXPECT_EQ(reader.damage.Any(), rows.size() < all);
    if (rows.size() == all) continue;
    const std::string text = reader.damage.Describe();
    EXPECT_TRUE(
        text.starts_with("ends at page " + std::to_string(kept) + " of " + std::to_string(pages)))
        << text;
    // A nonzero cutRows means a row itself was cut off. At least one cut must fall inside an
    // overflow chain for that to happen.
    if (reader.damage.cutRows != 0) {
      ++cutRows;
      EXPECT_TRUE(text.ends_with("cut off")) << text;
    }
  }
  EXPECT_GT(cutRows, 0u) << "no cut fell inside an overflow chain";
}

TEST(RecordSort, StableAndCaseInsensitive) {
  struct R {
    std::u16string date, name;
    int order;
  };
  std::vector<R> v = {{u"2020-01-02", u"bob", 0},
                      {u"2020-01-01", u"Alice", 1},
                      {u"2020-01-02", u"alice", 2},
                      {u"", u"Bob", 3}};
  // An empty date sorts first. The two rows dated 2020-01-02 keep their input order, so bob (0)
  // stays before alice (2).
  SortByDate(v);
  EXPECT_EQ(v[0].order, 3);
  EXPECT_EQ(v[1].order, 1);
  EXPECT_EQ(v[2].order, 0);
  EXPECT_EQ(v[3].order, 2);
  // After the date sort, "Alice" stands before "alice". The stable case-insensitive name sort
  // keeps them in that order.
  SortByName(v);
  EXPECT_EQ(v[0].name, u"Alice");
  EXPECT_EQ(v[1].name, u"alice");
  EXPECT_LT(CompareNoCase(u"ABC", u"abd"), 0);
  EXPECT_EQ(CompareNoCase(u"ABC", u"abc"), 0);
}

TEST(Varint, ReadVarintLimits) {
  const uint8_t bytes[] = {0x81, 0x00, 0xFF};
  int limit = 3;
  // The bytes 0x81 0x00 give 1 × 128 + 0 = 128, and limit is expected to become 2, the length of
  // the varint read.
  EXPECT_EQ(readVarint(bytes, limit), 128u);
  EXPECT_EQ(limit, 2);
  limit = 1;
  EXPECT_EQ(readVarint(bytes, limit), 1u);  // incomplete: value so far, limit unchanged
  EXPECT_EQ(limit, 1);
  limit = 0;
  EXPECT_EQ(readVarint(bytes, limit), 0u);
  // Values above 56 bits take the nine-byte form, whose last byte carries a full 8 bits.
  const std::string nine = Varint(0xFFFFFFFFFFFFFFFFull);
  ASSERT_EQ(nine.size(), 9u);
  limit = 9;
  EXPECT_EQ(readVarint(reinterpret_cast<const uint8_t*>(nine.data()), limit), ~0ull);
  EXPECT_EQ(varintRunLength(bytes, 3, 2), 0u);
  EXPECT_EQ(varintRunLength(bytes, 2, 1), 2u);
}

}  // namespace
}  // namespace qm::test
