// quellmira-cli export on generated backups, plain and encrypted: the exported files against the
// generator's answer key, the documents read back by html5lib and the csv module, the category
// and deleted-only choices, and the destinations it refuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "tests/engine/cli_runner.h"
#include "tests/engine/test_support.h"
#include "tests/engine_scan/test_backup.h"
#include "tests/export_run/export_check.h"

namespace qm {
namespace {

using nlohmann::json;

// The engine's work folder of every run goes under one temporary folder.
class AppDataEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { dir_ = std::make_unique<test::TempDir>(); }
  void TearDown() override { dir_.reset(); }
  static std::string Path() { return dir_->path(); }

 private:
  static std::unique_ptr<test::TempDir> dir_;
};
std::unique_ptr<test::TempDir> AppDataEnvironment::dir_;
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new AppDataEnvironment);

test::CliRun Export(const std::vector<std::string>& args) {
  std::vector<std::string> all{"export"};
  all.insert(all.end(), args.begin(), args.end());
  return test::RunCli(
      all, {{"XDG_DATA_HOME", AppDataEnvironment::Path()}, {"ASAN_OPTIONS", "detect_leaks=1"}});
}

// As Export, with `input` on standard input.
test::CliRun ExportWithInput(const std::vector<std::string>& args, const std::string& input) {
  test::TempDir tmp;
  test::WriteFile(tmp / "in", input);
  std::string cmd = "XDG_DATA_HOME=" + test::ShellQuote(AppDataEnvironment::Path()) + " " +
                    test::ShellQuote(std::string(QM_RUNTIME_DIR) + "/quellmira-cli") + " export";
  for (const std::string& a : args)
    cmd += " " + test::ShellQuote(a);
  cmd += " <" + test::ShellQuote(tmp / "in") + " >" + test::ShellQuote(tmp / "out") + " 2>" +
         test::ShellQuote(tmp / "err");
  test::CliRun r;
  const int status = std::system(cmd.c_str());
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ReadWholeFile(tmp / "out", r.out);
  ReadWholeFile(tmp / "err", r.err);
  return r;
}

// Hashes of the plain files of one category of the answer key, read from `backup`.
std::multiset<std::string> KeyHashes(const json& key, const std::string& backup,
                                     const std::string& category) {
  std::multiset<std::string> hashes;
  for (const auto& m : key.at("media"))
    if (m.at("category") == category)
      hashes.insert(test::FileHash(JoinPath(backup, m.at("backup_path").get<std::string>())));
  return hashes;
}

void ExpectMediaMatchesKey(const std::string& dest, const json& key, const std::string& backup) {
  const std::pair<const char*, const char*> folders[] = {
      {"Camera Roll", "camera_roll"},
      {"Photo Stream", "photo_stream"},
      {"App Photos", "app_photo"},
      {"App Video", "app_video"},
      {"Message Attachments", "message_attachment"},
      {"WhatsApp Attachments", "whatsapp_attachment"},
  };
  for (const auto& [folder, category] : folders)
    EXPECT_EQ(test::HashesUnder(dest + "/" + folder), KeyHashes(key, backup, category)) << folder;
}

TEST(CliExport, WritesEveryCategoryOfAGeneratedBackup) {
  test::TempDir dir;
  const json key = test::GenerateBackup(dir, "--profile tiny --manifest db");
  ASSERT_FALSE(key.is_null());
  const std::string backup = dir / "backup";
  const auto before = test::HashTree(backup);
  const std::string dest = dir / "out";

  const test::CliRun r = Export({backup, dest});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("failed: 0\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("destination: " + dest + "\n"), std::string::npos) << r.out;
  ExpectMediaMatchesKey(dest, key, backup);
  const json back = test::ReadBack(dest);
  ASSERT_FALSE(back.is_null());
  EXPECT_TRUE(back.contains("Message/sms.csv"));
  EXPECT_EQ(test::HashTree(backup), before);
}

TEST(CliExport, OnlyAndDeletedOnlyChooseTheRecords) {
  test::TempDir dir;
  const json key = test::GenerateBackup(dir, "--profile tiny");
  ASSERT_FALSE(key.is_null());
  const std::string backup = dir / "backup";

  const test::CliRun only = Export({backup, dir / "only", "--only", "camera_roll,call_history"});
  EXPECT_EQ(only.exitCode, 0) << only.err;
  EXPECT_EQ(test::EntriesOf(dir / "only"), (std::set<std::string>{"Camera Roll", "CallHistory"}));

  // What the scan finds, to count the deleted calls and notes.
  const test::CliRun scan =
      test::RunCli({"scan", backup, "--only", "call_history,notes", "--json", dir / "scan.json"},
                   {{"XDG_DATA_HOME", AppDataEnvironment::Path()}});
  ASSERT_EQ(scan.exitCode, 0) << scan.err;
  std::string text;
  ASSERT_EQ(ReadWholeFile(dir / "scan.json", text), 0);
  const json found = json::parse(text);
  const auto deleted = [&](const char* category) {
    size_t n = 0;
    for (const auto& record : found.at(category))
      if (record.at("deleted") != 0) ++n;
    return n;
  };
  ASSERT_GT(deleted("call_history"), 0u);

  const std::string dest = dir / "deleted";
  const test::CliRun del =
      Export({backup, dest, "--deleted-only", "--only", "call_history,notes,camera_roll"});
  EXPECT_EQ(del.exitCode, 0) << del.err;
  const json back = test::ReadBack(dest);
  ASSERT_FALSE(back.is_null());
  size_t calls = 0, notes = 0;
  for (const auto& [path, doc] : back.items()) {
    if (path.starts_with("CallHistory/")) calls += doc.at("rows").get<size_t>();
    if (path.starts_with("Notes/")) notes += doc.at("rows").get<size_t>();
  }
  EXPECT_EQ(calls, deleted("call_history"));
  EXPECT_EQ(notes, deleted("notes"));
  EXPECT_FALSE(test::EntriesOf(dest).contains("Camera Roll"));  // files carry no deleted mark
}

TEST(CliExport, RefusesADestinationInsideTheBackup) {
  test::TempDir dir;
  ASSERT_FALSE(test::GenerateBackup(dir, "--profile tiny").is_null());
  const std::string backup = dir / "backup";
  const auto before = test::HashTree(backup);
  for (const std::string& dest : {backup, backup + "/export", backup + "/../backup/x"}) {
    const test::CliRun r = Export({backup, dest});
    EXPECT_EQ(r.exitCode, 1) << dest;
    EXPECT_NE(r.err.find("inside the backup folder"), std::string::npos) << r.err;
  }
  EXPECT_EQ(test::HashTree(backup), before);
  // An unknown category is refused before anything is written.
  const test::CliRun bad = Export({backup, dir / "out", "--only", "reminders"});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_FALSE(FileExists(dir / "out") || DirectoryExists(dir / "out"));
}

// Backups whose names and texts hold paths, control characters, 10,000-character names and
// markup: everything lands inside the destination and reads back; only the table dumps, which
// keep rows as stored, may report rows they could not take.
TEST(CliExport, HostileNamesAndTextsStayInsideTheDestination) {
  for (const char* kind : {"names-hostile", "file-names-hostile"}) {
    SCOPED_TRACE(kind);
    test::TempDir dir;
    ASSERT_FALSE(
        test::GenerateBackup(dir, std::string("--profile tiny --hostile ") + kind).is_null());
    const std::string backup = dir / "backup";
    const auto before = test::HashTree(backup);
    const std::string dest = dir / "out/dest";
    test::WriteFile(dir / "out/keep", "keep");
    const test::CliRun r = Export({backup, dest});
    EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 1) << r.err;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
      // "failed: <path>: <reason>" lines; the counter line is "failed: <n>".
      if (!line.starts_with("failed: ") ||
          line.find_first_not_of("0123456789", 8) == std::string::npos)
        continue;
      EXPECT_TRUE(line.find("/Message/sms.csv: ") != std::string::npos ||
                  line.find("/Contacts.csv: ") != std::string::npos)
          << line;
    }
    EXPECT_NE(r.out.find("destination: " + dest + "\n"), std::string::npos) << r.out;
    EXPECT_GT(test::FilesUnder(dest).size(), 10u);
    test::ExpectContained(dest);
    EXPECT_EQ(test::EntriesOf(dir / "out"), (std::set<std::string>{"dest", "keep"}));
    EXPECT_EQ(test::EntriesOf(dir.path()),
              (std::set<std::string>{"backup", "key.json", "mkbackup.err", "out"}));
    EXPECT_FALSE(test::ReadBack(dest).is_null());
    EXPECT_EQ(test::HashTree(backup), before);
  }
}

TEST(CliExport, EncryptedBackupTakesThePasswordFromStandardInput) {
  // The same seed gives the same device files; the plain twin holds them readable.
  test::TempDir plain, encrypted;
  const json key = test::GenerateBackup(plain, "--profile tiny");
  ASSERT_FALSE(key.is_null());
  ASSERT_FALSE(
      test::GenerateBackup(encrypted, "--profile tiny --encrypt secret --kdf-rounds 1").is_null());
  const std::string backup = encrypted / "backup";
  const auto before = test::HashTree(backup);

  const test::CliRun wrong =
      ExportWithInput({backup, encrypted / "wrong", "--password-stdin"}, "guess\n");
  EXPECT_EQ(wrong.exitCode, 3);
  EXPECT_NE(wrong.err.find("wrong password"), std::string::npos) << wrong.err;
  EXPECT_EQ(wrong.err.find("-110"), std::string::npos) << wrong.err;
  EXPECT_EQ(wrong.out, "");
  EXPECT_FALSE(DirectoryExists(encrypted / "wrong"));  // checked, but not made before the scan

  const std::string dest = encrypted / "out";
  const test::CliRun r = ExportWithInput({backup, dest, "--password-stdin"}, "secret\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  ExpectMediaMatchesKey(dest, key, plain / "backup");
  EXPECT_FALSE(test::ReadBack(dest).is_null());
  EXPECT_EQ(test::HashTree(backup), before);
}

}  // namespace
}  // namespace qm
