/*
 * Checks that BackupFilePath joins a backup folder and a file ID as the layout requires. It must
 * return an empty path for any name that is not exactly 40 hex digits, so traversal, slash and
 * truncated names from a manifest give no path.
 */
#include "engine/backup_path.h"

#include <gtest/gtest.h>

#include "engine/file_ids.h"

namespace qm {
namespace {

TEST(BackupFilePath, FollowsTheLayout) {
  struct Case {
    bool encrypted, hasManifestDb;
    std::u16string expected;
  };
  // Only an unencrypted backup with a Manifest.db nests files under a subfolder named by the ID's
  // first two digits (3d here). The other three combinations are flat.
  const Case cases[] = {
      {false, true, u"/b/3d/3d0d7e5fb2ce288813306e4d4636395e047a3d28"},
      {false, false, u"/b/3d0d7e5fb2ce288813306e4d4636395e047a3d28"},
      {true, true, u"/b/3d0d7e5fb2ce288813306e4d4636395e047a3d28"},
      {true, false, u"/b/3d0d7e5fb2ce288813306e4d4636395e047a3d28"},
  };
  for (const Case& c : cases) {
    const BackupLayout layout{c.encrypted, c.hasManifestDb, u"/b"};
    EXPECT_EQ(BackupFilePath(layout, kSmsDbFileId), c.expected)
        << c.encrypted << " " << c.hasManifestDb;
  }
}

// A name from a damaged or hostile manifest never becomes a path.
TEST(BackupFilePath, RefusesNamesThatAreNotFileIds) {
  const BackupLayout layout{false, true, u"/b"};
  // The last entry is 40 bytes long but ends in two NUL bytes, so a check of length alone must not
  // pass it.
  const std::string_view bad[] = {
      "",
      "3d0d7e5fb2ce288813306e4d4636395e047a3d2",    // 39 digits
      "3d0d7e5fb2ce288813306e4d4636395e047a3d288",  // 41 digits
      "../../../../../../../../../../etc/passwd00",
      "3d/0d7e5fb2ce288813306e4d4636395e047a3d28",
      "3d0d7e5fb2ce288813306e4d4636395e047a3d2g",
      std::string_view("3d0d7e5fb2ce288813306e4d4636395e047a3d\0\0", 40),
  };
  for (std::string_view id : bad)
    EXPECT_EQ(BackupFilePath(layout, id), u"") << id;
  // Upper-case hex digits are valid too.
  EXPECT_TRUE(IsValidFileId("3D0D7E5FB2CE288813306E4D4636395E047A3D28"));
}

}  // namespace
}  // namespace qm
