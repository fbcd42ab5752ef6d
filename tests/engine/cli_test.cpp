// quellmira-cli list, info and manifest on backups made here.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/file_ids.h"
#include "engine/sha1.h"
#include "platform/files.h"
#include "tests/engine/cli_runner.h"
#include "tests/engine/test_support.h"

namespace qm {
namespace {

using test::CliRun;

CliRun Cli(const std::vector<std::string>& args) {
  return test::RunCli(args);
}

void Sql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

constexpr char kPlist[] =
    "<plist version=\"1.0\">\n<dict>\n"
    "\t<key>Display Name</key>\n\t<string>Zoë’s iPhone</string>\n"
    "\t<key>Last Backup Date</key>\n\t<date>2016-05-04T23:30:00Z</date>\n"
    "\t<key>Phone Number</key>\n\t<string>+1 555 0100</string>\n"
    "\t<key>Serial Number</key>\n\t<string>DNPX1234</string>\n"
    "</dict>\n</plist>\n";

// A plain two-level backup with a Manifest.db that lists sms.db, a photo and a folder.
void MakeDbBackup(const std::string& folder) {
  test::WriteFile(JoinPath(folder, "Info.plist"), kPlist);
  const std::string sms(kSmsDbFileId);
  test::WriteFile(JoinPath(folder, sms.substr(0, 2) + "/" + sms), "SQLite format 3");
  Sql(JoinPath(folder, "Manifest.db"),
      "create table Files (fileID text primary key, domain text, relativePath text, flags int,"
      " file blob);"
      "insert into Files values ('" +
          sms +
          "','HomeDomain','Library/SMS/sms.db',1,null),"
          "('" +
          Sha1Hex("CameraRollDomain-Media/DCIM/100APPLE/IMG_0001.JPG") +
          "','CameraRollDomain','Media/DCIM/100APPLE/IMG_0001.JPG',1,null),"
          "('" +
          Sha1Hex("CameraRollDomain") + "','CameraRollDomain',null,2,null);");
}

class CliTest : public ::testing::Test {
 protected:
  test::TempDir home_;
  test::ScopedEnv xdg_{"XDG_DATA_HOME", home_ / "data"};
  test::ScopedEnv home_env_{"HOME", home_.path()};
  test::ScopedEnv tz_{"TZ", "CST-8"};
  const std::string root_ = home_ / "data/Apple Computer/MobileSync/Backup";
};

TEST_F(CliTest, VersionHelpAndUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* out;  // a text stdout holds
    const char* err;  // a text stderr holds
  } const cases[] = {
      {{"--version"}, 0, "quellmira-cli " QM_VERSION_TEXT "\n", ""},
      {{"--help"}, 0, "scan", ""},
      {{"scan", "--help"}, 0, "--password-stdin", ""},
      {{}, 2, "", "A subcommand is required"},
      {{"list", "--bogus"}, 2, "", "--bogus"},
      {{"scan"}, 2, "", "folder is required"},
      {{"list", "surplus"}, 2, "", "surplus"},
      {{"scan", home_ / "nothing", "--only", "voicemail"}, 1, "", "unknown category"},
  };
  for (const Case& c : cases) {
    const CliRun r = Cli(c.args);
    const std::string what = c.args.empty() ? "(none)" : c.args.front();
    EXPECT_EQ(r.exitCode, c.exitCode) << what << "\n" << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << what << "\n" << r.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << what << "\n" << r.err;
  }
}

TEST_F(CliTest, ListsBackups) {
  CliRun r = Cli({"list", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(nlohmann::json::parse(r.out), nlohmann::json::array());

  const std::string folder = JoinPath(root_, "00008030-001A");
  MakeDbBackup(folder);
  test::WriteFile(JoinPath(root_, "stray.txt"), "x");
  r = Cli({"list", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const nlohmann::json list = nlohmann::json::parse(r.out);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["name"], "Zoë’s iPhone");
  EXPECT_EQ(list[0]["date"], "2016-05-05 07:30:00");
  EXPECT_EQ(list[0]["phone"], "+1 555 0100");
  EXPECT_EQ(list[0]["serial"], "DNPX1234");
  EXPECT_EQ(list[0]["encrypted"], false);
  EXPECT_EQ(list[0]["folder"], folder);

  r = Cli({"list"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Zoë’s iPhone\t2016-05-05 07:30:00\t+1 555 0100\tDNPX1234\tno\t" + folder),
            std::string::npos)
      << r.out;
}

TEST_F(CliTest, InfoOfAFolder) {
  const std::string folder = home_ / "picked";
  MakeDbBackup(folder);
  CliRun r = Cli({"info", folder + "/", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const nlohmann::json j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["folder"], folder);
  EXPECT_EQ(j["manifest"], "Manifest.db");

  r = Cli({"info", folder});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Serial:      DNPX1234\n"), std::string::npos) << r.out;

  r = Cli({"info", home_ / "nothing"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.out.empty());
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

TEST_F(CliTest, ManifestAndFind) {
  const std::string folder = home_ / "b";
  MakeDbBackup(folder);
  CliRun r = Cli({"manifest", folder});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "HomeDomain-Library/SMS/sms.db\t3d0d7e5fb2ce288813306e4d4636395e047a3d28\n"
            "CameraRollDomain-Media/DCIM/100APPLE/IMG_0001.JPG\t" +
                Sha1Hex("CameraRollDomain-Media/DCIM/100APPLE/IMG_0001.JPG") +
                "\nCameraRollDomain\t" + Sha1Hex("CameraRollDomain") + "\n");

  r = Cli({"manifest", folder, "--find", "sms.db"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "HomeDomain-Library/SMS/sms.db\t3d0d7e5fb2ce288813306e4d4636395e047a3d28\t" +
                       folder + "/3d/3d0d7e5fb2ce288813306e4d4636395e047a3d28\n");
}

TEST_F(CliTest, ManifestMbdbIsFlat) {
  const std::string folder = home_ / "old";
  std::string mbdb("mbdb\x05\x00", 6);
  auto str = [&](std::string_view s) {
    mbdb.push_back(static_cast<char>(s.size() >> 8));
    mbdb.push_back(static_cast<char>(s.size() & 0xFF));
    mbdb.append(s);
  };
  str("HomeDomain");
  str("Library/SMS/sms.db");
  mbdb.append("\xFF\xFF\xFF\xFF\xFF\xFF\x81\xA4", 8);
  mbdb.append(38, '\0');
  test::WriteFile(JoinPath(folder, "Manifest.mbdb"), mbdb);
  const CliRun r = Cli({"manifest", folder, "--find", "SMS"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "HomeDomain-Library/SMS/sms.db\t3d0d7e5fb2ce288813306e4d4636395e047a3d28\t" +
                       folder + "/3d0d7e5fb2ce288813306e4d4636395e047a3d28\n");
}

TEST_F(CliTest, ManifestErrorsAreOneLine) {
  const std::string empty = home_ / "empty";
  std::filesystem::create_directories(empty);
  const std::string damaged = home_ / "damaged";
  test::WriteFile(JoinPath(damaged, "Manifest.db"), std::string(2048, '\x42'));
  const std::string badMbdb = home_ / "badmbdb";
  test::WriteFile(JoinPath(badMbdb, "Manifest.mbdb"), "mbdx");
  for (const std::string& folder : {empty, damaged, badMbdb}) {
    const CliRun r = Cli({"manifest", folder});
    EXPECT_EQ(r.exitCode, 1) << folder;
    EXPECT_TRUE(r.out.empty()) << folder;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(folder), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace qm
