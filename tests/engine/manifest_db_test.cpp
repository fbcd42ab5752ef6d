#include "engine/manifest_db.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "engine/file_ids.h"
#include "platform/dir_list.h"
#include "platform/inside_file.h"
#include "platform/status.h"
#include "sqlite_reader/extract/library_probe.h"
#include "tests/engine/test_support.h"

namespace qm {
namespace {

// Runs SQL on a new database file.
void MakeDb(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  const std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

constexpr char kFilesTable[] =
    "create table Files (fileID text primary key, domain text, relativePath text, flags integer,"
    " file blob);";

std::vector<std::string> Names(const std::string& folder) {
  std::vector<DirEntry> entries;
  ListDirectory(folder, entries);
  std::vector<std::string> names;
  for (const DirEntry& e : entries)
    names.push_back(e.name);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ManifestDb, ReadsKeysInRowOrder) {
  test::TempDir dir;
  const std::string path = dir / "Manifest.db";
  MakeDb(
      path,
      std::string(kFilesTable) +
          "insert into Files values"
          "('3d0d7e5fb2ce288813306e4d4636395e047a3d28','HomeDomain','Library/SMS/sms.db',1,null),"
          "('0123456789abcdef0123456789abcdef01234567','CameraRollDomain',"
          "'Media/DCIM/100APPLE/IMG_0001.JPG',1,null),"
          "('89abcdef0123456789abcdef0123456789abcdef','CameraRollDomain',null,2,null),"
          "('aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa','MediaDomain','',2,null);");
  const std::vector<std::string> before = Names(dir.path());
  ManifestList list{{"stale", "stale"}};
  size_t skipped = 99;
  ASSERT_EQ(LoadManifestDb(path, list, &skipped), kOk);
  EXPECT_EQ(skipped, 0u);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].key, "HomeDomain-Library/SMS/sms.db");
  EXPECT_EQ(list[0].fileID, kSmsDbFileId);
  EXPECT_EQ(list[1].key, "CameraRollDomain-Media/DCIM/100APPLE/IMG_0001.JPG");
  EXPECT_EQ(list[2].key, "CameraRollDomain");  // NULL relative path: the bare domain
  EXPECT_EQ(list[3].key, "MediaDomain-");      // an empty path is not NULL
  EXPECT_EQ(Names(dir.path()), before) << "nothing may be written beside the manifest";
}

// A file ID that is not 40 hex digits could name a path outside the backup: such rows are left
// out and counted.
TEST(ManifestDb, LeavesOutRowsWithoutAValidFileId) {
  test::TempDir dir;
  const std::string path = dir / "Manifest.db";
  MakeDb(path, std::string(kFilesTable) +
                   "insert into Files values"
                   "('../../../../etc/passwd/0123456789abcdefab','D','a',1,null),"
                   "(null,'D','b',1,null),"
                   "(x'00112233','D','c',1,null),"
                   "('0123456789abcdef0123456789abcdef0123456','D','d',1,null),"
                   "('0123456789abcdef0123456789abcdef01234567','D','e',1,null);");
  ManifestList list;
  size_t skipped = 0;
  ASSERT_EQ(LoadManifestDb(path, list, &skipped), kOk);
  EXPECT_EQ(skipped, 4u);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].key, "D-e");
}

TEST(ManifestDb, ReportsOpenAndQueryFailures) {
  test::TempDir dir;
  ManifestList list;
  EXPECT_EQ(LoadManifestDb(dir / "missing.db", list), SQLITE_CANTOPEN);
  EXPECT_TRUE(Names(dir.path()).empty()) << "a missing manifest is not created";

  test::WriteFile(dir / "enciphered.db", std::string(4096, '\x5a'));
  EXPECT_EQ(LoadManifestDb(dir / "enciphered.db", list), kQueryFailed);

  MakeDb(dir / "other.db", "create table T (a);");
  EXPECT_EQ(LoadManifestDb(dir / "other.db", list), kQueryFailed);
  EXPECT_TRUE(list.empty());
}

// A query that fails part-way keeps the rows it delivered before the failure.
TEST(ManifestDb, KeepsRowsReadBeforeAQueryError) {
  test::TempDir dir;
  const std::string path = dir / "Manifest.db";
  MakeDb(
      path,
      "create table F (n integer, fileID text, domain text, relativePath text);"
      "insert into F values (1,'1111111111111111111111111111111111111111','D','a'),"
      "(2,'2222222222222222222222222222222222222222','D','b'),"
      "(3,'3333333333333333333333333333333333333333','D','c');"
      // abs() of the smallest integer raises "integer overflow" when the third row is read.
      "create view Files as select fileID, domain,"
      " case when n = 3 then abs(n - 9223372036854775807 - 4) else relativePath end as relativePath"
      " from F;");
  ManifestList list;
  EXPECT_EQ(LoadManifestDb(path, list), kQueryFailed);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].key, "D-b");
}

TEST(ManifestDb, OpensPathsWithUriCharacters) {
  test::TempDir dir;
  const std::string path = dir / "a%20b?c#d/Manifest.db";
  test::WriteFile(path, "");
  std::filesystem::remove(path);
  MakeDb(
      path,
      std::string(kFilesTable) +
          "insert into Files values ('0123456789abcdef0123456789abcdef01234567','D','x',1,null);");
  ManifestList list;
  ASSERT_EQ(LoadManifestDb(path, list), kOk);
  ASSERT_EQ(list.size(), 1u);
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// The SQLite library reads through the checked file's own path: the file that was checked, even
// once its name is given to another database, and never a FIFO, for which it would wait.
TEST(ManifestDb, ReadsTheCheckedFileAndNeverWaitsForAFifo) {
  test::TempDir dir;
  const std::string backup = dir / "backup";
  std::filesystem::create_directories(backup);
  MakeDb(backup + "/Manifest.db",
         std::string(kFilesTable) +
             "insert into Files values ('0123456789abcdef0123456789abcdef01234567','Mine','x',1,"
             "null);");
  MakeDb(dir / "other.db",
         std::string(kFilesTable) +
             "insert into Files values ('89abcdef0123456789abcdef0123456789abcdef','Other','y',1,"
             "null);");
  const InsideFile checked = OpenInsideFolder(backup, "Manifest.db");
  ASSERT_TRUE(checked.ok());
  std::filesystem::rename(dir / "other.db", backup + "/Manifest.db");
  ManifestList list;
  ASSERT_EQ(LoadManifestDb(checked.path(), list), kOk);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].key, "Mine-x");
  // No journal, lock or WAL file appears beside it.
  EXPECT_EQ(Names(backup), std::vector<std::string>{"Manifest.db"});

  const std::string fifo = dir / "fifo.db";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_NE(LoadManifestDb(fifo, list), kOk);
  EXPECT_NE(ProbeQuery(fifo, "select * from Files;").openError, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

}  // namespace
}  // namespace qm
