// Databases in write-ahead-log mode, written by the SQLite library and copied with their log
// while the library still holds them open (so nothing was checkpointed): our reader must see
// the rows the library sees in the same bytes, also after the log is cut or damaged, and must
// find the rows that only older page versions hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "platform/files.h"
#include "sqlite_reader/address_book_records.h"
#include "sqlite_reader/generic_rows.h"
#include "sqlite_reader/page_reader.h"
#include "sqlite_reader/table_read.h"
#include "sqlite_reader/tables/decoders.h"
#include "tests/sqlite_reader/test_db.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;
constexpr int kPageSize = 1024;
constexpr size_t kFrameSize = 24 + kPageSize;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A database with its log switched on and never checkpointed by itself.
struct WalDb : TestDb {
  explicit WalDb(const std::string& name) : TestDb(name, kPageSize) {
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA wal_autocheckpoint=0");
  }
  std::string wal() const { return ReadAll(path() + "-wal"); }
  size_t frames() const { return (wal().size() - 32) / kFrameSize; }
  // Copies the database and `wal` into a folder of their own; returns the database's path.
  std::string snapshot(const std::string& name, const std::string& wal) const {
    const std::string dir = JoinPath(TempDir(), name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string to = JoinPath(dir, "db.sqlite");
    fs::copy_file(path(), to);
    WriteAll(to + "-wal", wal);
    return to;
  }
};

// The rows the library reads from its own copy of the files (it may write beside them).
std::vector<GenericRow> LibraryRowsOfCopy(const std::string& path, const std::string& table) {
  const std::string dir = fs::path(path).parent_path().string() + "-library";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string to = JoinPath(dir, "db.sqlite");
  fs::copy_file(path, to);
  if (fs::exists(path + "-wal")) fs::copy_file(path + "-wal", to + "-wal");
  return LibraryRows(to, table);
}

std::vector<GenericRow> OurRows(const std::string& path, const std::string& table) {
  PageReader reader;
  EXPECT_EQ(reader.open(path), 0) << path;
  std::vector<GenericRow> rows;
  readGenericRows(reader, table, rows);
  return rows;
}

void ExpectSameRows(const std::vector<GenericRow>& ours, const std::vector<GenericRow>& theirs,
                    const std::string& what) {
  ASSERT_EQ(ours.size(), theirs.size()) << what;
  for (size_t r = 0; r < ours.size(); ++r) {
    ASSERT_EQ(ours[r].values.size(), theirs[r].values.size()) << what << " row " << r;
    for (size_t c = 0; c < ours[r].values.size(); ++c)
      EXPECT_TRUE(SameValue(ours[r].values[c], theirs[r].values[c]))
          << what << " row " << r << " column " << c << ": ours " << Describe(ours[r].values[c])
          << ", library " << Describe(theirs[r].values[c]);
  }
}

void InsertRows(WalDb& db, int from, int count) {
  std::vector<std::vector<GenericValue>> rows;
  for (int i = from; i < from + count; ++i) {
    GenericValue a, b;
    a.kind = GenericValue::Kind::kInteger;
    a.integer = i * 7919;
    b.kind = GenericValue::Kind::kText;
    b.bytes = "row " + std::to_string(i) + std::string(static_cast<size_t>(i % 50), 'x');
    rows.push_back({a, b});
  }
  db.insert("INSERT INTO t(a, b) VALUES (?, ?)", rows);
}

// Recomputes every frame's checksum in log order, after a frame header was changed on purpose.
void Reseal(std::string& wal) {
  const auto word = [&wal](size_t at) {
    return uint32_t{uint8_t(wal[at])} << 24 | uint32_t{uint8_t(wal[at + 1])} << 16 |
           uint32_t{uint8_t(wal[at + 2])} << 8 | uint32_t{uint8_t(wal[at + 3])};
  };
  const bool big = (uint8_t(wal[3]) & 1) != 0;
  const auto value = [&](size_t at) {
    const uint32_t w = word(at);
    return big ? w : __builtin_bswap32(w);
  };
  const auto put = [&wal](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
      wal[at + i] = static_cast<char>(v >> (24 - 8 * i));
  };
  uint32_t s0 = word(24), s1 = word(28);
  const auto add = [&](size_t from, size_t size) {
    for (size_t i = from; i < from + size; i += 8) {
      s0 += value(i) + s1;
      s1 += value(i + 4) + s0;
    }
  };
  for (size_t at = 32; at + kFrameSize <= wal.size(); at += kFrameSize) {
    add(at, 8);
    add(at + 24, kPageSize);
    put(at + 16, s0);
    put(at + 20, s1);
  }
}

TEST(WalTest, LiveRowsOnlyInTheLogAreReadAsTheLibraryReadsThem) {
  WalDb db("live.sqlite");
  db.exec("CREATE TABLE t(a INTEGER, b TEXT)");
  db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
  InsertRows(db, 0, 400);
  db.exec("UPDATE t SET b = 'changed' WHERE a % 3 = 0");
  db.exec("DELETE FROM t WHERE a % 5 = 0");
  const std::string path = db.snapshot("live", db.wal());

  const std::vector<GenericRow> theirs = LibraryRowsOfCopy(path, "t");
  ASSERT_GT(theirs.size(), 300u);
  ExpectSameRows(OurRows(path, "t"), theirs, "database with its log");
  // The main file alone holds the table without a row: the rows came from the log.
  PageReader mainOnly;
  ASSERT_EQ(mainOnly.open(path, ""), 0);
  std::vector<GenericRow> none;
  readGenericRows(mainOnly, "t", none);
  EXPECT_TRUE(none.empty());
}

// Every page of the table was written after the log was switched on, so the log holds all of
// them with page 1: with the main file emptied the rows are those the library reads from the
// whole pair. (The library itself takes an empty main file for a new database.)
TEST(WalTest, AnEmptyMainFileIsReadFromItsLog) {
  WalDb db("empty.sqlite");
  db.exec("CREATE TABLE t(a INTEGER, b TEXT)");
  InsertRows(db, 0, 50);
  const std::vector<GenericRow> theirs = LibraryRowsOfCopy(db.snapshot("whole", db.wal()), "t");
  ASSERT_EQ(theirs.size(), 50u);
  const std::string path = db.snapshot("empty", db.wal());
  WriteAll(path, "");
  ExpectSameRows(OurRows(path, "t"), theirs, "empty main file");
}

// Each case changes the log of two commits so that the second is not part of it; the library
// reads the same bytes and must agree.
TEST(WalTest, TheLogEndsAtTheLastSoundCommit) {
  WalDb db("cut.sqlite");
  db.exec("CREATE TABLE t(a INTEGER, b TEXT)");
  db.exec("CREATE TABLE u(a INTEGER, b TEXT)");
  InsertRows(db, 0, 100);
  const size_t first = db.frames();
  db.exec(
      "BEGIN; INSERT INTO t SELECT a + 1, b || 'y' FROM t; INSERT INTO u SELECT * FROM t; "
      "COMMIT");
  const std::string full = db.wal();
  const size_t frames = db.frames();
  ASSERT_GE(frames - first, 3u);
  const size_t second = 32 + first * kFrameSize;  // the first frame of the second commit
  const size_t last = 32 + (frames - 1) * kFrameSize;

  struct Case {
    const char* name;
    std::function<void(std::string&)> change;
    size_t rows;  // of table t
  };
  const Case cases[] = {
      {"whole log", [](std::string&) {}, 200},
      {"commit frame cut off", [&](std::string& w) { w.resize(last); }, 100},
      {"commit mark removed",
       [&](std::string& w) {
         for (int i = 4; i < 8; ++i)
           w[last + i] = 0;
         Reseal(w);
       },
       100},
      {"bad checksum", [&](std::string& w) { w[second + 24 + 100] ^= 0x5a; }, 100},
      {"foreign salt",
       [&](std::string& w) {
         w[second + 8] ^= 1;
         Reseal(w);  // the checksums hold: only the salt is foreign
       },
       100},
      {"damaged header", [](std::string& w) { w[25] ^= 1; }, 0},
  };
  for (const Case& c : cases) {
    std::string wal = full;
    c.change(wal);
    const std::string path = db.snapshot("cut", wal);
    const std::vector<GenericRow> theirs = LibraryRowsOfCopy(path, "t");
    EXPECT_EQ(theirs.size(), c.rows) << c.name;
    ExpectSameRows(OurRows(path, "t"), theirs, c.name);
  }
}

std::string Name(const AbPerson& p) {
  return std::string(p.first.begin(), p.first.end()) + " " +
         std::string(p.last.begin(), p.last.end());
}

// People whose rows only older page versions hold: the main file's page the log replaced, a
// frame a later frame replaced, and a frame after the last commit.
TEST(WalTest, OldPageVersionsGiveBackRowsTheLiveStateLacks) {
  WalDb db("people.sqlite");
  db.exec(SharedSchema("addressbook_ios6_9.sql"));
  const auto add = [&db](const std::string& first, const std::string& last) {
    db.exec("INSERT INTO ABPerson (First, Last, Organization) VALUES ('" + first + "', '" + last +
            "', 'Acme Widgets International')");
  };
  for (const char* last : {"Archer", "Baker", "Carter", "Dalton", "Ellis"})
    add("Anna", last);
  db.exec("PRAGMA wal_checkpoint(TRUNCATE)");  // these five lie in the main file
  db.exec("UPDATE ABPerson SET First = 'Bettina' WHERE Last = 'Baker'");
  db.exec("DELETE FROM ABPerson WHERE Last = 'Dalton'");
  add("Frank", "Fischer");
  db.exec("UPDATE ABPerson SET First = 'Fritz' WHERE Last = 'Fischer'");
  // A last commit whose mark is removed: its row was never live.
  db.exec("BEGIN");
  add("Gina", "Gruber");
  db.exec("INSERT INTO ABMultiValue (record_id, property, value) VALUES (1, 3, '555-0100')");
  db.exec("COMMIT");
  std::string wal = db.wal();
  const size_t last = wal.size() - kFrameSize;
  for (int i = 4; i < 8; ++i)
    wal[last + i] = 0;
  Reseal(wal);
  const std::string path = db.snapshot("people", wal);

  PageReader reader;
  ASSERT_EQ(reader.open(path), 0);
  std::vector<AbPerson> people;
  std::vector<RowSource> sources;
  readTable<AbPerson>(reader, "ABPerson", decodePersonRow, [&](AbPerson&& p, RowSource s) {
    people.push_back(std::move(p));
    sources.push_back(s);
  });
  std::multiset<std::string> live, deleted;
  for (const AbPerson& p : people)
    (p.deleted ? deleted : live).insert(Name(p));
  EXPECT_EQ(live, (std::multiset<std::string>{"Anna Archer", "Bettina Baker", "Anna Carter",
                                              "Anna Ellis", "Fritz Fischer"}));
  // Each old version once; none that equals a live row.
  EXPECT_EQ(deleted, (std::multiset<std::string>{"Anna Baker", "Anna Dalton", "Frank Fischer",
                                                 "Gina Gruber"}));
  for (size_t i = 0; i < people.size(); ++i)
    if (Name(people[i]) == "Gina Gruber") {
      EXPECT_EQ(sources[i], RowSource::kOldPage);
    }
  // The library agrees on what is live.
  EXPECT_EQ(LibraryRowsOfCopy(path, "ABPerson").size(), live.size());
}

}  // namespace
}  // namespace qm::test
