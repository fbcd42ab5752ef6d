#include <gtest/gtest.h>

#include "engine/backup_info.h"
#include "engine/file_ids.h"
#include "platform/dir_list.h"
#include "platform/status.h"
#include "platform/utf.h"
#include "tests/engine/test_support.h"

namespace qm {
namespace {

const std::string kContacts(kAddressBookFileId);

std::string Plist(std::string_view name, std::string_view phone, std::string_view serial) {
  std::string s = "<plist version=\"1.0\">\n<dict>\n";
  s += "\t<key>Display Name</key>\n\t<string>" + std::string(name) + "</string>\n";
  s += "\t<key>Last Backup Date</key>\n\t<date>2016-05-04T23:30:00Z</date>\n";
  if (!phone.empty())
    s += "\t<key>Phone Number</key>\n\t<string>" + std::string(phone) + "</string>\n";
  s += "\t<key>Serial Number</key>\n\t<string>" + std::string(serial) + "</string>\n";
  return s + "</dict>\n</plist>\n";
}

TEST(BackupDate, UsesTheStandardBiasOnly) {
  struct Case {
    const char* tz;
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"CST-8", "2016-05-04T23:30:00Z", "2016-05-05 07:30:00"},  // UTC+8: the day rolls over
      {"EST5EDT,M3.2.0,M11.1.0", "2016-05-04T23:30:00Z", "2016-05-04 18:30:00"},  // summer, UTC-5
      {"EST5EDT,M3.2.0,M11.1.0", "2016-01-01T02:00:00Z", "2015-12-31 21:00:00"},
      {"UTC0", "2016-05-04T09:12:33Z", "2016-05-04 09:12:33"},
      // Texts that do not convert are kept as read, 'T' made a space and cut before 'Z'.
      {"CST-8", "2016-05-04", "2016-05-04"},
      {"CST-8", "2016-05-04T23:30Z", "2016-05-04 23:30"},
      {"CST-8", "2016-13-04T23:30:00Z", "2016-13-04 23:30:00"},
      {"CST-8", "garbage", "garbage"},
      {"CST-8", "", ""},
      {"CST-8", "99999999999999999999-1-1T1:1:1Z", "99999999999999999999-1-1 1:1:1"},
  };
  for (const Case& c : cases) {
    test::ScopedEnv tz("TZ", c.tz);
    EXPECT_EQ(BackupDateFromPlistText(c.text), c.expected) << c.tz << " " << c.text;
  }
  test::ScopedEnv tz("TZ", "CST-8");
  EXPECT_EQ(ToLocalBackupDate("2016-5-4 3:2:1"), "2016-05-04 11:02:01");
  EXPECT_EQ(ToLocalBackupDate("2016-05-04 09:12"), "");
  EXPECT_EQ(ToLocalBackupDate("2016-05-04T09:12:33"), "");  // no space
}

// A backup folder with an Info.plist and, when `contacts` is given, the contacts database.
void MakeBackup(const std::string& folder, const std::string& plist, bool twoLevel,
                const std::string& contacts = "", const std::string& contactsName = kContacts) {
  test::WriteFile(JoinPath(folder, "Info.plist"), plist);
  if (twoLevel) test::WriteFile(JoinPath(folder, "Manifest.db"), "");
  if (!contacts.empty()) {
    const std::string sub = twoLevel ? kContacts.substr(0, 2) + "/" : "";
    test::WriteFile(JoinPath(folder, sub + contactsName), contacts);
  }
}

TEST(Discovery, ListsDeviceFoldersOfTheRoot) {
  test::TempDir home;
  test::ScopedEnv xdg("XDG_DATA_HOME", home / "data");
  test::ScopedEnv homeEnv("HOME", home.path());
  const std::string root = home / "data/Apple Computer/MobileSync/Backup";

  BackupFolders engine;
  engine.folders.push_back(u"stale");
  ASSERT_EQ(DiscoverBackups(engine), kOk);  // no root yet: nothing, no error
  EXPECT_TRUE(engine.folders.empty());

  MakeBackup(JoinPath(root, "dev1"), Plist("Eins", "+1", "S1"), true);
  MakeBackup(JoinPath(root, "dev2"), Plist("Zwei", "", "S2"), false);
  MakeBackup(JoinPath(root, ".hidden"), Plist("Hidden", "+3", "S3"), false);
  test::WriteFile(JoinPath(root, "notes.txt"), "12345");
  std::filesystem::create_directories(JoinPath(root, "empty"));

  ASSERT_EQ(DiscoverBackups(engine), kOk);
  // Listing order is the file system's; only dot-names are dropped.
  std::vector<DirEntry> listing;
  ASSERT_TRUE(ListDirectory(root, listing));
  std::vector<std::u16string> expected;
  for (const DirEntry& e : listing) {
    if (e.name[0] != '.') expected.push_back(Utf8ToUtf16(root + "/" + e.name));
  }
  EXPECT_EQ(engine.folders, expected);
  EXPECT_EQ(engine.folders.size(), 4u);
  EXPECT_EQ(engine.byteTotal, 5u);

  std::vector<BackupInfo> infos;
  ASSERT_EQ(LoadBackupInfos(engine, infos), kOk);
  ASSERT_EQ(infos.size(), 2u);  // the plain file and the empty folder give no record
  std::vector<std::u16string> names;
  for (const BackupInfo& i : infos)
    names.push_back(i.displayName);
  std::vector<std::u16string> expectedNames;
  for (const std::u16string& f : engine.folders) {
    if (f.ends_with(u"dev1")) expectedNames.push_back(u"Eins");
    if (f.ends_with(u"dev2")) expectedNames.push_back(u"Zwei");
  }
  EXPECT_EQ(names, expectedNames);
  for (const BackupInfo& i : infos) {
    EXPECT_EQ(i.phoneNumber, i.displayName == u"Eins" ? "+1" : "");  // lacks the key
    EXPECT_FALSE(i.folderPath.ends_with(u"/"));
  }

  // A macOS-style root is looked in as well.
  MakeBackup(home / "Library/Application Support/MobileSync/Backup/mac1", Plist("Mac", "", "M"),
             false);
  ASSERT_EQ(DiscoverBackups(engine), kOk);
  EXPECT_EQ(engine.folders.size(), 5u);
  EXPECT_TRUE(
      engine.folders.back().ends_with(u"/Library/Application Support/MobileSync/Backup/mac1"));
}

TEST(Discovery, ListFolderEntries) {
  test::TempDir dir;
  test::WriteFile(dir / "a", "123");
  test::WriteFile(dir / "b/c", "4567");
  test::WriteFile(dir / ".d", "89");
  std::vector<std::u16string> list{u"kept"};
  uint64_t total = 77;
  ASSERT_TRUE(ListFolderEntries(Utf8ToUtf16(dir.path()), list, total));
  EXPECT_EQ(total, 3u);  // folders count 0, dot-files are skipped
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], u"kept");
  std::vector<std::u16string> again;
  ASSERT_TRUE(ListFolderEntries(Utf8ToUtf16(dir.path() + "/"), again, total));
  EXPECT_EQ(std::vector<std::u16string>(list.begin() + 1, list.end()), again);
  EXPECT_FALSE(ListFolderEntries(Utf8ToUtf16(dir / "missing"), again, total));
  EXPECT_EQ(again.size(), 2u);
}

TEST(Discovery, ChosenFolder) {
  test::TempDir dir;
  test::ScopedEnv tz("TZ", "CST-8");
  BackupInfo info;
  info.displayName = u"untouched";
  EXPECT_EQ(LoadBackupInfoFromFolder(info, Utf8ToUtf16(dir.path())), kInvalidInput);
  EXPECT_EQ(info.displayName, u"untouched");

  const std::string folder = dir / "Ünïcødé backup";
  MakeBackup(folder, Plist("Téléphone de Zoë", "+33 6 12", "SER\xC3\x9F"), false);
  ASSERT_EQ(LoadBackupInfoFromFolder(info, Utf8ToUtf16(folder + "/")), kOk);
  EXPECT_EQ(info.folderPath, Utf8ToUtf16(folder));
  EXPECT_EQ(info.displayName, u"Téléphone de Zoë");
  EXPECT_EQ(info.lastBackupDate, "2016-05-05 07:30:00");
  EXPECT_EQ(info.phoneNumber, "+33 6 12");
  EXPECT_EQ(info.serialNumber, "SER\xC3\x9F");
  EXPECT_FALSE(info.encrypted);
}

TEST(Discovery, ProbeEncrypted) {
  const std::string sqlite = "SQLite format 3" + std::string(1, '\0') + std::string(600, 'x');
  const std::string cipher = "\x8f\x12\xa0\x33\x90\x01" + std::string(600, 'y');
  struct Case {
    const char* name;
    bool twoLevel;
    std::string contacts, contactsName;
    bool encrypted;
  };
  const Case cases[] = {
      {"plain, two-level", true, sqlite, kContacts, false},
      {"plain, flat", false, sqlite, kContacts, false},
      {"lower-case header", false, "sqlite format 3" + std::string(20, '\0'), kContacts, false},
      {"enciphered, two-level", true, cipher, kContacts, true},
      {"enciphered, flat", false, cipher, kContacts, true},
      {"enciphered, .mddata", false, cipher, kContacts + ".mddata", true},
      {"plain, .mddata", false, sqlite, kContacts + ".mddata", false},
      {"shorter than the header", false, "SQL", kContacts, true},
      {"no contacts database", false, "", kContacts, false},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    MakeBackup(dir.path(), Plist("x", "", "s"), c.twoLevel, c.contacts, c.contactsName);
    EXPECT_EQ(ProbeEncrypted(Utf8ToUtf16(dir.path())), c.encrypted) << c.name;
  }
  // With Manifest.db the database is looked for under "31/" first, then flat.
  test::TempDir dir;
  MakeBackup(dir.path(), Plist("x", "", "s"), true);
  test::WriteFile(dir / kContacts, cipher);
  EXPECT_TRUE(ProbeEncrypted(Utf8ToUtf16(dir.path())));
  // A folder in place of the database is no database.
  std::filesystem::remove(dir / kContacts);
  std::filesystem::create_directories(dir / (kContacts.substr(0, 2) + "/" + kContacts));
  EXPECT_FALSE(ProbeEncrypted(Utf8ToUtf16(dir.path())));
}

}  // namespace
}  // namespace qm
