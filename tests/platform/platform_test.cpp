/*
 * Tests the platform layer against the real file system, environment and clock: whole-file and
 * chunked reads, directory creation and listing, path joining, folder claims held across
 * processes, the data folder taken from XDG_DATA_HOME, time-zone offsets, calendar formatting and
 * free-space queries. Each filesystem test works inside a TempDir, which creates a unique folder
 * and deletes it with everything in it when the test ends. The time-zone tests wrap TZ in a
 * ScopedTz, which puts back the caller's TZ when it goes out of scope.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/app_data.h"
#include "platform/dir_list.h"
#include "platform/files.h"
#include "platform/folder_claim.h"
#include "platform/free_space.h"
#include "platform/status.h"
#include "platform/time_zone.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the system temp folder, removed at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "qm-test-XXXXXX").string();
    // mkdtemp rewrites the six X's in place, which is why it is handed the buffer of a mutable
    // copy.
    path_ = ::mkdtemp(tmpl.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Sets TZ for the lifetime of the object.
class ScopedTz {
 public:
  explicit ScopedTz(const char* tz) {
    // When TZ was unset, old_ stays empty, so the destructor unsets TZ instead of writing a value
    // back.
    if (const char* old = getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    // tzset makes the C library read TZ again, so later local-time conversions see the new zone;
    // the destructor calls it again after restoring.
    tzset();
  }
  ~ScopedTz() {
    if (old_.empty())
      unsetenv("TZ");
    else
      setenv("TZ", old_.c_str(), 1);
    tzset();
  }

 private:
  std::string old_;
};

TEST(Files, ReadsWholeAndInChunks) {
  TempDir dir;
  const std::string path = JoinPath(dir.path(), "data.bin");
  std::string data(200000, '\0');
  // Filling with i * 7 truncated to a char gives varied bytes, so a chunk appended out of place or
  // twice would change the result.
  for (size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<char>(i * 7);
  ASSERT_EQ(WriteWholeFile(path, data), 0);
  EXPECT_TRUE(FileExists(path));
  EXPECT_FALSE(FileExists(dir.path()));
  EXPECT_EQ(FileSize(path), data.size());

  std::string whole;
  ASSERT_EQ(ReadWholeFile(path, whole), 0);
  EXPECT_EQ(whole, data);
  // A limit of 10 bytes, below the file's size, makes the read fail with kInvalidInput.
  EXPECT_EQ(ReadWholeFile(path, whole, 10), kInvalidInput);

  std::string joined;
  int chunks = 0;
  ASSERT_EQ(ReadFileChunks(path, 65536,
                           [&](std::string_view c) {
                             joined.append(c);
                             ++chunks;
                             return 0;
                           }),
            0);
  EXPECT_EQ(joined, data);
  // 200000 bytes in 65536-byte chunks: three full chunks make 196608, and a fourth carries the
  // last 3392.
  EXPECT_EQ(chunks, 4);
  // A non-zero answer stops the read after the first chunk and is passed back.
  chunks = 0;
  // The comma expression counts the call, then returns 2 as the stop value.
  EXPECT_EQ(ReadFileChunks(path, 65536, [&](std::string_view) { return ++chunks, 2; }), 2);
  EXPECT_EQ(chunks, 1);
  EXPECT_NE(ReadFileChunks(JoinPath(dir.path(), "missing"), 10, [](std::string_view) { return 0; }),
            0);
}

TEST(Files, MakeDirectoriesAndJoin) {
  TempDir dir;
  const std::string deep = JoinPath(dir.path(), "a/b/c");
  ASSERT_EQ(MakeDirectories(deep), 0);
  EXPECT_TRUE(DirectoryExists(deep));
  // Creating a path that already exists still returns 0.
  EXPECT_EQ(MakeDirectories(deep), 0);
  // The slash at the end of the first part and the one at the start of the second collapse into
  // one.
  EXPECT_EQ(JoinPath("/x/", "/y"), "/x/y");
  EXPECT_EQ(JoinPath("/x", "y"), "/x/y");
}

TEST(DirList, ListsEveryEntryWithSizes) {
  TempDir dir;
  ASSERT_EQ(WriteWholeFile(JoinPath(dir.path(), "file"), "12345"), 0);
  ASSERT_EQ(WriteWholeFile(JoinPath(dir.path(), ".hidden"), "1"), 0);
  ASSERT_EQ(MakeDirectories(JoinPath(dir.path(), "sub")), 0);
  std::vector<DirEntry> entries;
  ASSERT_TRUE(ListDirectory(dir.path(), entries));
  // The listing order is not relied on; after sorting by name, '.' comes before letters, giving
  // .hidden, file, sub.
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, ".hidden");
  EXPECT_EQ(entries[1].name, "file");
  EXPECT_EQ(entries[1].size, 5u);
  EXPECT_TRUE(entries[2].isDirectory);
  EXPECT_FALSE(ListDirectory(JoinPath(dir.path(), "none"), entries));
}

// A claim excludes every other claim, in this process or another, until it is given up or its
// process ends; a new folder is claimed before it exists.
TEST(FolderClaim, HoldsUntilReleasedOrItsProcessEnds) {
  TempDir dir;
  const std::string folder = dir.path() + "/out";
  FolderClaim a, b;
  // The trailing slash is dropped, so folder() equals the path without it.
  ASSERT_TRUE(a.take(folder + "/"));
  EXPECT_EQ(a.folder(), folder);
  EXPECT_FALSE(b.take(folder));
  EXPECT_FALSE(b.held());
  a.release();
  EXPECT_TRUE(b.take(folder));
  b.release();

  // A child process takes the claim and ends without giving it up: the kernel gives it up.
  const pid_t child = ::fork();
  if (child == 0) {
    FolderClaim c;
    ::_exit(c.take(folder) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(a.take(folder));

  ASSERT_TRUE(b.takeNew(folder + "."));
  const std::string made = b.folder();
  // The new folder's name is the given prefix followed by six more characters.
  EXPECT_EQ(made.size(), folder.size() + 7);
  EXPECT_TRUE(DirectoryExists(made));
  EXPECT_EQ(fs::status(made).permissions(), fs::perms::owner_all);
  FolderClaim d;
  EXPECT_FALSE(d.take(made));
  // With true, the claim's ".lock" file next to the folder is removed as well.
  b.release(true);
  EXPECT_FALSE(fs::exists(made + ".lock"));
  EXPECT_TRUE(d.take(made));
}

TEST(AppData, FollowsXdgDataHome) {
  const char* old = getenv("XDG_DATA_HOME");
  const std::string saved = old ? old : "";
  setenv("XDG_DATA_HOME", "/tmp/xdg-data/", 1);
  std::string out;
  EXPECT_EQ(AppDataFolder(out), 0);
  // The trailing slash of the variable is dropped from the result.
  EXPECT_EQ(out, "/tmp/xdg-data");
  setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored
  EXPECT_EQ(AppDataFolder(out), 0);
  EXPECT_EQ(out, HomeFolder() + "/.local/share");
  if (old)
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
}

TEST(TimeZone, StandardBiasIgnoresDaylightSaving) {
  {
    ScopedTz tz("CST-8");
    // In POSIX TZ the offset counts hours west of UTC, so CST-8 is 8 hours east: a bias of 8 * -60
    // = -480 minutes.
    EXPECT_EQ(StandardBiasMinutes(), -480);
  }
  {
    ScopedTz tz("EST5EDT,M3.2.0,M11.1.0");
    // The standard offset is 5 * 60 = 300 whether or not daylight saving is in effect on the test
    // date.
    EXPECT_EQ(StandardBiasMinutes(), 300);
  }
}

TEST(TimeZone, CalendarConversions) {
  EXPECT_EQ(UtcCalendarToSeconds(2001, 1, 1, 0, 0, 0), 978307200);
  EXPECT_EQ(FormatUtcSeconds(978307200), "2001-01-01 00:00:00");
  ScopedTz tz("EST5EDT,M3.2.0,M11.1.0");
  // Summer: daylight saving applies to record dates.
  EXPECT_EQ(FormatLocalSeconds(*UtcCalendarToSeconds(2016, 5, 4, 23, 30, 0)),
            "2016-05-04 19:30:00");
}

TEST(FreeSpace, ListsWritableMountsWithRoom) {
  EXPECT_GT(FreeSpaceAt(fs::temp_directory_path().string()), 0u);
  for (const MountSpace& m : WritableMounts()) {
    EXPECT_EQ(access(m.mountPoint.c_str(), W_OK), 0) << m.mountPoint;
  }
}

}  // namespace
}  // namespace qm
