// The generic read against the SQLite library: databases the library wrote, read by both, must
// give the same rows with the same values in the same row-key order.
#include <gtest/gtest.h>

#include <random>

#include "sqlite_reader/btree_page.h"
#include "sqlite_reader/generic_rows.h"
#include "sqlite_reader/page_reader.h"
#include "tests/sqlite_reader/test_db.h"

namespace qm::test {
namespace {

using Kind = GenericValue::Kind;

// Compares our rows of every table with the library's; returns the number of rows compared.
size_t ExpectSameAsLibrary(const std::string& path, const std::vector<std::string>& tables) {
  PageReader reader;
  EXPECT_EQ(reader.open(path), 0) << path;
  size_t compared = 0;
  for (const std::string& table : tables) {
    std::vector<GenericRow> ours;
    EXPECT_EQ(readGenericRows(reader, table, ours), 0) << path << " " << table;
    const std::vector<GenericRow> theirs = LibraryRows(path, table);
    EXPECT_EQ(ours.size(), theirs.size()) << path << " " << table;
    bool same = true;
    for (size_t r = 0; same && r < ours.size() && r < theirs.size(); ++r) {
      same = ours[r].values.size() == theirs[r].values.size();
      EXPECT_TRUE(same) << table << " row " << r;
      for (size_t c = 0; same && c < ours[r].values.size(); ++c) {
        same = SameValue(ours[r].values[c], theirs[r].values[c]);
        EXPECT_TRUE(same) << path << " " << table << " row " << r << " column " << c << ": ours "
                          << Describe(ours[r].values[c]) << ", library "
                          << Describe(theirs[r].values[c]);
      }
    }
    compared += ours.size();
  }
  return compared;
}

// Values of every storage form: NULL, the constants 0 and 1, integers of every width and sign,
// floats, texts and blobs from empty to long enough for many overflow pages.
GenericValue RandomValue(std::mt19937& rng, int pageSize) {
  // Long values are sized in pages of at most 4 KiB, so that large pages stay quick to fill;
  // they still overflow onto one, two and many pages of the smaller sizes.
  const int unit = std::min(pageSize, 4096);
  GenericValue v;
  std::uniform_int_distribution<int> pick(0, 15);
  const auto text = [&rng](size_t n) {
    static const char* kPieces[] = {"a", "Z", " ", "é", "ß", "中", "😀", "-", "0"};
    std::string s;
    while (s.size() < n)
      s += kPieces[rng() % 9];
    return s;
  };
  switch (pick(rng)) {
    case 0:
      break;
    case 1:
      v.kind = Kind::kInteger, v.integer = rng() % 2;
      break;
    case 2:
      v.kind = Kind::kInteger, v.integer = static_cast<int8_t>(rng());
      break;
    case 3:
      v.kind = Kind::kInteger, v.integer = static_cast<int16_t>(rng());
      break;
    case 4:
      v.kind = Kind::kInteger, v.integer = static_cast<int32_t>(rng()) >> 8;
      break;
    case 5:
      v.kind = Kind::kInteger, v.integer = static_cast<int32_t>(rng());
      break;
    case 6:
      v.kind = Kind::kInteger, v.integer = (int64_t{static_cast<int32_t>(rng())} << 14);
      break;
    case 7:
      v.kind = Kind::kInteger, v.integer = static_cast<int64_t>((uint64_t{rng()} << 32) | rng());
      break;
    case 8:
      v.kind = Kind::kFloat, v.real = std::ldexp(static_cast<double>(rng()), -16) - 30000;
      break;
    case 9:
      v.kind = Kind::kText, v.bytes = text(rng() % 40);
      break;
    case 10:
      v.kind = Kind::kText;
      break;
    case 11:
      v.kind = Kind::kBlob;
      v.bytes.resize(rng() % 30);
      for (char& c : v.bytes)
        c = static_cast<char>(rng());
      break;
    case 12:
      v.kind = Kind::kText, v.bytes = text(unit - 100 + rng() % 200);
      break;  // about one page
    case 13:
      v.kind = Kind::kBlob;
      v.bytes.resize(unit * 2 + rng() % unit);
      for (char& c : v.bytes)
        c = static_cast<char>(rng());
      break;
    case 14:
      v.kind = Kind::kText, v.bytes = text(unit * (3 + rng() % 6));
      break;  // many pages
    default:
      v.kind = Kind::kInteger, v.integer = rng() % 300;
      break;
  }
  return v;
}

TEST(Differential, RandomSchemasAllPageSizes) {
  std::mt19937 rng(20260101);
  static const char* kTypes[] = {
      "INTEGER", "TEXT", "BLOB", "REAL", "NUMERIC", "", "VARCHAR(20)", "DOUBLE PRECISION", "INT"};
  size_t total = 0;
  for (const int pageSize : {512, 1024, 2048, 4096, 8192, 16384, 32768, 65536}) {
    for (int round = 0; round < 3; ++round) {
      const std::string name = "diff_" + std::to_string(pageSize) + "_" + std::to_string(round);
      TestDb db(name, pageSize, round == 2 ? "UTF-16le" : nullptr);
      std::vector<std::string> tables;
      for (int t = 0; t < 3; ++t) {
        const int columns = 1 + static_cast<int>(rng() % 10);
        const int keyColumn = rng() % 2 ? static_cast<int>(rng() % columns) : -1;
        std::string sql = "CREATE TABLE t" + std::to_string(t) + "(";
        std::string marks;
        for (int c = 0; c < columns; ++c) {
          sql += (c ? ", c" : "c") + std::to_string(c) + " ";
          sql += c == keyColumn ? "INTEGER PRIMARY KEY" : kTypes[rng() % 9];
          marks += c ? ",?" : "?";
        }
        db.exec(sql + ")");
        db.exec("CREATE INDEX i" + std::to_string(t) + " ON t" + std::to_string(t) + "(c0)");
        std::vector<std::vector<GenericValue>> rows(40 + rng() % 80);
        for (auto& row : rows) {
          for (int c = 0; c < columns; ++c) {
            row.push_back(c == keyColumn ? GenericValue{} : RandomValue(rng, pageSize));
          }
        }
        db.insert("INSERT INTO t" + std::to_string(t) + " VALUES(" + marks + ")", rows);
        // Deleted rows leave freeblocks between live cells.
        db.exec("DELETE FROM t" + std::to_string(t) + " WHERE rowid % 7 = 3");
        tables.push_back("t" + std::to_string(t));
      }
      db.exec("CREATE VIEW v AS SELECT * FROM t0");
      db.exec("CREATE TRIGGER tr AFTER INSERT ON t1 BEGIN SELECT 1; END");
      db.close();
      total += ExpectSameAsLibrary(db.path(), tables);
    }
  }
  EXPECT_GT(total, 2000u);
}

// Depth of the b-tree below `root`, counted in interior levels.
int InteriorLevels(PageReader& reader, uint32_t root) {
  int levels = 0;
  uint32_t index = root;
  for (;;) {
    PageBuffer buffer;
    if (reader.readPage(index, buffer) != 0) return -1;
    const uint8_t* page = buffer.data();
    const BtreeHeader h = ReadBtreeHeader(page, index, reader.usableSize());
    if (h.type != kTableInteriorPage) return levels;
    ++levels;
    index = h.rightChild - 1;
  }
}

TEST(Differential, ThreeInteriorLevelsAndOverflowAfterFreeblock) {
  TestDb db("deep.db", 512);
  db.exec("CREATE TABLE deep(id INTEGER PRIMARY KEY, v TEXT, w BLOB)");
  db.exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<40000) "
      "INSERT INTO deep(v, w) SELECT printf('row %d of the deep table %s', i, "
      "hex(randomblob(30))), "
      "CASE WHEN i % 97 = 0 THEN randomblob(1500) END FROM n");
  // Cells written later lie lower on their page; deleting the neighbour above an overflowing
  // cell leaves a freeblock between that cell and the end of the page.
  db.exec("DELETE FROM deep WHERE id % 97 = 96 OR id % 13 = 0");
  db.close();
  PageReader reader;
  ASSERT_EQ(reader.open(db.path()), 0);
  uint32_t root;
  std::string sql;
  ASSERT_TRUE(reader.findTable("deep", root, sql));
  EXPECT_GE(InteriorLevels(reader, root), 3);
  EXPECT_GT(ExpectSameAsLibrary(db.path(), {"deep"}), 30000u);
}

TEST(Differential, SchemaTableSpanningInteriorPages) {
  TestDb db("wide_schema.db", 512);
  for (int t = 0; t < 60; ++t) {
    db.exec("CREATE TABLE table_with_a_long_name_" + std::to_string(t) +
            "(a INTEGER PRIMARY KEY, b TEXT DEFAULT 'some default text to make the sql longer')");
    db.exec("INSERT INTO table_with_a_long_name_" + std::to_string(t) + "(b) VALUES('x" +
            std::to_string(t) + "')");
  }
  db.close();
  PageReader reader;
  ASSERT_EQ(reader.open(db.path()), 0);
  PageBuffer page;
  ASSERT_EQ(reader.readPage(0, page), 0);
  EXPECT_EQ(page[100], kTableInteriorPage);
  EXPECT_EQ(ExpectSameAsLibrary(db.path(), LibraryTables(db.path())), 60u);
}

}  // namespace
}  // namespace qm::test
