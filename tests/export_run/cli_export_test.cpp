// quellmira-cli export on generated backups, plain and encrypted: the exported files against the
// generator's answer key, the documents read back by html5lib and the csv module, the front page,
// the checksums checked by sha256sum, the files' times against the manifest read by Python, a
// second export into the same folder, the category and deleted-only choices, and the
// destinations it refuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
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
  EXPECT_EQ(test::EntriesOf(dir / "only"),
            (std::set<std::string>{"Camera Roll", "CallHistory", "index.html",
                                   "export-manifest.csv", "SHA256SUMS"}));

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
    if (!path.ends_with(".html")) continue;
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
  const test::CliRun bad = Export({backup, dir / "out", "--only", "voicemail"});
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

// The exit code of `command` run by the shell in `folder`; its output goes to `out`.
int RunIn(const std::string& folder, const std::string& command, std::string* out = nullptr) {
  test::TempDir tmp;
  const std::string cmd = "cd " + test::ShellQuote(folder) + " && " + command + " >" +
                          test::ShellQuote(tmp / "out") + " 2>&1";
  const int status = std::system(cmd.c_str());
  if (out != nullptr) ReadWholeFile(tmp / "out", *out);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The modification times Manifest.db records, read by the SQLite library and plistlib.
std::map<std::string, int64_t> ManifestTimes(const std::string& manifestDb) {
  std::string out;
  const int rc = RunIn(
      ".",
      "/usr/bin/python3 " +
          test::ShellQuote(std::string(QM_SOURCE_DIR) + "/tests/export_run/manifest_times.py") +
          " " + test::ShellQuote(manifestDb),
      &out);
  EXPECT_EQ(rc, 0) << out;
  std::map<std::string, int64_t> times;
  if (rc != 0) return times;
  const json parsed = json::parse(out);
  for (const auto& [id, t] : parsed.items())
    times[id] = t.get<int64_t>();
  return times;
}

// (content hash, modification time) of every regular file below `folder`.
std::multiset<std::pair<std::string, int64_t>> HashesAndTimes(const std::string& folder) {
  std::multiset<std::pair<std::string, int64_t>> out;
  for (const std::string& rel : test::FilesUnder(folder)) {
    struct stat st {};
    ::stat(JoinPath(folder, rel).c_str(), &st);
    out.insert({test::FileHash(JoinPath(folder, rel)), static_cast<int64_t>(st.st_mtime)});
  }
  return out;
}

// The same for the backup files of one media category of the answer key, with their times.
std::multiset<std::pair<std::string, int64_t>> KeyHashesAndTimes(
    const json& key, const std::string& backup, const std::string& category,
    const std::map<std::string, int64_t>& times) {
  std::multiset<std::pair<std::string, int64_t>> out;
  for (const auto& m : key.at("media")) {
    if (m.at("category") != category) continue;
    const auto t = times.find(m.at("file_id").get<std::string>());
    out.insert({test::FileHash(JoinPath(backup, m.at("backup_path").get<std::string>())),
                t == times.end() ? -1 : t->second});
  }
  return out;
}

// Records of the scan's JSON per category: {live, deleted}; conversations count their messages.
std::map<std::string, std::pair<size_t, size_t>> ScanCounts(const std::string& backup,
                                                            const std::string& jsonFile) {
  const test::CliRun scan = test::RunCli({"scan", backup, "--json", jsonFile},
                                         {{"XDG_DATA_HOME", AppDataEnvironment::Path()}});
  EXPECT_EQ(scan.exitCode, 0) << scan.err;
  std::string text;
  ReadWholeFile(jsonFile, text);
  const json found = json::parse(text);
  std::map<std::string, std::pair<size_t, size_t>> counts;
  const auto add = [&](const std::string& category, const json& record) {
    auto& c = counts[category];
    ++(record.value("deleted", 0) != 0 ? c.second : c.first);
  };
  for (const char* category : {"contacts", "call_history", "notes"})
    for (const json& r : found.at(category))
      add(category, r);
  for (const char* category : {"messages", "whatsapp"})
    for (const json& chat : found.at(category))
      for (const json& m : chat.at("messages"))
        add(category, m);
  return counts;
}

std::string Text(const json& j) {
  return j.is_string() ? j.get<std::string>() : std::string();
}

// The export of a generated backup as a user hands it on: the front page with its counts and
// links, every document headed with its time zone, attachments in their conversations, deleted
// records marked, the tables for spreadsheets, the checksums and the files' times.
TEST(CliExport, TheExportIsWholeLinkedMarkedAndVerifiable) {
  test::TempDir dir;
  const json key = test::GenerateBackup(dir, "--profile tiny --manifest db");
  ASSERT_FALSE(key.is_null());
  const std::string backup = dir / "backup";
  const std::string dest = dir / "out";
  const test::CliRun r =
      test::RunCli({"export", backup, dest},
                   {{"XDG_DATA_HOME", AppDataEnvironment::Path()}, {"TZ", "Asia/Shanghai"}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("index: " + dest + "/index.html\n"), std::string::npos) << r.out;
  const json back = test::ReadBack(dest);
  ASSERT_FALSE(back.is_null());

  // Every page: links that resolve inside the export, no script, the zone in its header.
  size_t pictures = 0, files = 0, missing = 0;
  for (const auto& [path, doc] : back.items()) {
    if (!path.ends_with(".html")) continue;
    SCOPED_TRACE(path);
    EXPECT_EQ(doc.at("broken_links"), json::array());
    EXPECT_EQ(doc.at("scripts"), 0);
    EXPECT_EQ(doc.at("zone"), "Time zone of all dates: UTC+08:00");
    for (const json& a : doc.at("attachments")) {
      pictures += a[0] == "picture";
      files += a[0] == "file";
      missing += a[0] == "missing";
    }
  }
  EXPECT_GT(pictures, 0u);
  EXPECT_GT(missing + files, 0u);

  // The copied attachments are the backup's files, beside their conversations.
  std::multiset<std::string> attachmentHashes, smsFiles, waFiles;
  for (const auto& m : key.at("media")) {
    const std::string hash =
        test::FileHash(JoinPath(backup, m.at("backup_path").get<std::string>()));
    if (m.at("relative_path").get<std::string>().starts_with("Library/SMS/Attachments/"))
      smsFiles.insert(hash);
    if (m.at("category") == "whatsapp_attachment") waFiles.insert(hash);
  }
  for (const auto& [top, known] :
       {std::pair{"Message", &smsFiles}, {"WhatsApp Message", &waFiles}}) {
    size_t copied = 0;
    for (const std::string& rel : test::FilesUnder(dest + "/" + top)) {
      if (rel.find("/Attachments/") == std::string::npos) continue;
      ++copied;
      EXPECT_TRUE(known->contains(test::FileHash(dest + "/" + top + "/" + rel))) << rel;
    }
    EXPECT_GT(copied, 0u) << top;
  }

  // Counts of the front page against the records the scan found.
  const auto counts = ScanCounts(backup, dir / "scan.json");
  const json& index = back.at("index.html");
  std::map<std::string, std::pair<std::string, std::string>> shown;
  for (const json& table : index.at("tables"))
    for (const json& row : table)
      if (row.size() == 4) shown[Text(row[0])] = {Text(row[1]), Text(row[2])};
  const std::pair<const char*, const char*> categories[] = {{"Messages", "messages"},
                                                            {"Contacts", "contacts"},
                                                            {"Call History", "call_history"},
                                                            {"Notes", "notes"},
                                                            {"WhatsApp", "whatsapp"}};
  for (const auto& [name, category] : categories) {
    const auto& [live, deleted] = counts.at(category);
    EXPECT_EQ(shown[name], std::make_pair(std::to_string(live), std::to_string(deleted))) << name;
  }
  EXPECT_GT(counts.at("call_history").second, 0u);
  // The front page links every document of the export.
  std::set<std::string> linked;
  for (const json& l : index.at("targets"))
    linked.insert(l.get<std::string>());
  for (const std::string& rel : test::FilesUnder(dest)) {
    if (!(rel.ends_with(".html") || rel.ends_with(".txt") || rel.ends_with(".csv"))) continue;
    if (rel == "index.html" || rel.find("/Attachments/") != std::string::npos) continue;
    EXPECT_TRUE(linked.contains(rel)) << rel;
  }

  // Deleted calls, notes and contacts are marked in their pages.
  const auto deletedRows = [&](const std::string& prefix) {
    size_t n = 0;
    for (const auto& [path, doc] : back.items())
      if (path.starts_with(prefix) && path.ends_with(".html"))
        n += doc.at("deleted_rows").get<size_t>();
    return n;
  };
  EXPECT_EQ(deletedRows("CallHistory/"), counts.at("call_history").second);
  EXPECT_EQ(deletedRows("Notes/"), counts.at("notes").second);
  EXPECT_EQ(deletedRows("Contacts/"), counts.at("contacts").second);

  // The tables for spreadsheets: a byte-order mark, a header, one record per record with its
  // deleted mark, ISO dates with their offset, and no cell a spreadsheet would run.
  const std::regex iso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\+08:00)");
  const struct {
    std::string prefix, category, dateColumn;
  } tables[] = {{"Message/Messages_", "messages", "Date"},
                {"Contacts/", "contacts", ""},
                {"CallHistory/CallHistory_", "call_history", "Date"},
                {"Notes/Notes_", "notes", "Date"},
                {"WhatsApp Message/WhatsApp_", "whatsapp", "Date"}};
  for (const auto& t : tables) {
    SCOPED_TRACE(t.prefix);
    const json* table = nullptr;
    for (const auto& [path, doc] : back.items())
      if (path.starts_with(t.prefix) && path.ends_with(".csv") &&
          (t.category != "contacts" || path.find("/Contacts_") != std::string::npos))
        table = &doc;
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->at("bom").get<bool>());
    const json& records = table->at("records");
    ASSERT_GT(records.size(), 1u);
    const json& header = records[0];
    EXPECT_EQ(header.back(), "Deleted");
    const auto& [live, deleted] = counts.at(t.category);
    EXPECT_EQ(records.size() - 1, live + deleted);
    size_t yes = 0;
    const auto dateAt = std::find(header.begin(), header.end(), t.dateColumn) - header.begin();
    for (size_t i = 1; i < records.size(); ++i) {
      yes += records[i].back() == "Yes";
      for (const json& cell : records[i]) {
        const std::string v = cell.get<std::string>();
        EXPECT_TRUE(v.empty() || std::string("=+-@").find(v[0]) == std::string::npos) << v;
      }
      if (!t.dateColumn.empty()) {
        const std::string date = records[i][dateAt].get<std::string>();
        EXPECT_TRUE(date.empty() || std::regex_match(date, iso)) << date;
      }
    }
    EXPECT_EQ(yes, deleted);
  }

  // The checksums: sha256sum finds every file as written, and they are all the files there are.
  std::string check;
  EXPECT_EQ(RunIn(dest, "sha256sum --strict -c SHA256SUMS", &check), 0) << check;
  const json& manifest = back.at("export-manifest.csv").at("records");
  std::set<std::string> listed;
  for (const json& row : manifest) {
    if (row[0] != "File") continue;
    listed.insert(row[1].get<std::string>());
    EXPECT_EQ(FileSize(dest + "/" + row[1].get<std::string>()),
              std::optional<uint64_t>(std::stoull(row[2].get<std::string>())));
  }
  std::set<std::string> all;
  for (const std::string& rel : test::FilesUnder(dest))
    if (rel != "export-manifest.csv" && rel != "SHA256SUMS") all.insert(rel);
  EXPECT_EQ(listed, all);
  EXPECT_EQ(manifest[1][1], backup);
  EXPECT_EQ(manifest[3][1].get<std::string>().substr(0, 7), "Quellmi");

  // Copied files keep the time the manifest records for them.
  const auto times = ManifestTimes(backup + "/Manifest.db");
  for (const auto& [folder, category] :
       {std::pair{"Camera Roll", "camera_roll"}, {"WhatsApp Attachments", "whatsapp_attachment"}})
    EXPECT_EQ(HashesAndTimes(dest + "/" + folder), KeyHashesAndTimes(key, backup, category, times))
        << folder;
}

// Two backups exported into one folder: nothing of the first export changes or goes, its table
// dumps included; the second gets names of its own, and each export's checksums still verify.
TEST(CliExport, ASecondExportIntoTheSameFolderLeavesTheFirstAsItWas) {
  test::TempDir first, second;
  ASSERT_FALSE(test::GenerateBackup(first, "--profile tiny").is_null());
  ASSERT_FALSE(test::GenerateBackup(second, "--profile tiny --seed 7 --manifest db").is_null());
  const std::string dest = first / "out";
  const test::CliRun one = Export({first / "backup", dest});
  ASSERT_EQ(one.exitCode, 0) << one.err;
  const auto before = test::HashTree(dest);
  ASSERT_TRUE(before.contains("Message/sms.csv"));
  const test::CliRun two = Export({second / "backup", dest});
  ASSERT_EQ(two.exitCode, 0) << two.err;

  const auto after = test::HashTree(dest);
  for (const auto& [path, hash] : before) {
    ASSERT_TRUE(after.contains(path)) << path << " is gone";
    EXPECT_EQ(after.at(path), hash) << path << " changed";
  }
  for (const char* path :
       {"Message/sms(1).csv", "index(1).html", "export-manifest(1).csv", "SHA256SUMS(1)"})
    EXPECT_TRUE(after.contains(path)) << path;
  std::string check;
  EXPECT_EQ(RunIn(dest, "sha256sum --strict -c SHA256SUMS", &check), 0) << check;
  EXPECT_EQ(RunIn(dest, "sha256sum --strict -c 'SHA256SUMS(1)'", &check), 0) << check;
}

// Manifest.mbdb records the same times as Manifest.db: a backup of each kind made from one seed
// holds the same files, and the mbdb backup's copies carry the times of the Manifest.db twin.
TEST(CliExport, CopiesFromAnMbdbBackupKeepTheManifestTimes) {
  test::TempDir mbdb, db;
  const json key = test::GenerateBackup(mbdb, "--profile tiny --manifest mbdb");
  ASSERT_FALSE(key.is_null());
  const json twinKey = test::GenerateBackup(db, "--profile tiny --manifest db");
  ASSERT_FALSE(twinKey.is_null());
  const std::string dest = mbdb / "out";
  const test::CliRun r =
      Export({mbdb / "backup", dest, "--only", "camera_roll,photo_stream,message_attachments"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto times = ManifestTimes(db / "backup/Manifest.db");
  ASSERT_FALSE(times.empty());
  for (const auto& [folder, category] : {std::pair{"Camera Roll", "camera_roll"},
                                         {"Photo Stream", "photo_stream"},
                                         {"Message Attachments", "message_attachment"}})
    EXPECT_EQ(HashesAndTimes(dest + "/" + folder),
              KeyHashesAndTimes(twinKey, db / "backup", category, times))
        << folder;
}

// WhatsApp chats are filed and headed after their party, whoever wrote their last message: the
// sessions of the generator's chat store give the names.
TEST(CliExport, ChatsAreNamedAfterTheirPartyAndGroupMessagesAfterTheirMember) {
  test::TempDir dir;
  const json key = test::GenerateBackup(dir, "--profile tiny");
  ASSERT_FALSE(key.is_null());
  const std::string dest = dir / "out";
  const test::CliRun r = Export({dir / "backup", dest, "--only", "whatsapp"});
  ASSERT_EQ(r.exitCode, 0) << r.err;

  const json& db = key.at("databases").at("whatsapp").at("tables");
  std::set<std::string> parties;
  std::string group;
  for (const json& row : db.at("ZWACHATSESSION").at("rows")) {
    const std::string jid = row.at("values")[0].get<std::string>();
    const std::string name = Text(row.at("values")[1]);
    const std::string number = jid.substr(0, jid.find('@'));
    if (row.at("values")[2] == 1) {
      parties.insert(group = name);
    } else {
      parties.insert(name.empty() ? number : name + "(" + number + ")");
    }
  }
  std::set<std::string> members;
  for (const json& row : db.at("ZWAGROUPMEMBER").at("rows")) {
    const std::string jid = row.at("values")[2].get<std::string>();
    members.insert(Text(row.at("values")[1]).empty() ? jid.substr(0, jid.find('@'))
                                                     : Text(row.at("values")[1]));
  }
  size_t chats = 0;
  for (const std::string& name : test::EntriesOf(dest + "/WhatsApp Message")) {
    if (name.ends_with(".csv")) continue;
    ++chats;
    const std::string party = name.substr(0, name.rfind('-'));
    EXPECT_TRUE(parties.contains(party)) << name;
  }
  EXPECT_GT(chats, 2u);
  ASSERT_FALSE(group.empty());
  // The partner known only by number is filed under it.
  const auto entries = test::EntriesOf(dest + "/WhatsApp Message");
  EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                          [](const std::string& e) { return e.starts_with("15551230000-"); }));

  // In the group's page every received message names its member, never the group.
  const json back = test::ReadBack(dest);
  ASSERT_FALSE(back.is_null());
  size_t signedByMembers = 0;
  for (const auto& [path, doc] : back.items()) {
    if (!path.starts_with("WhatsApp Message/" + group + "-") || !path.ends_with(".html")) continue;
    for (const json& line : doc.at("senders")) {
      const std::string text = line.get<std::string>();
      std::smatch match;
      ASSERT_TRUE(std::regex_match(text, match, std::regex(R"(Date: (\S+ \S+)? (.*):)"))) << text;
      const std::string sender = match[2];
      if (sender == "Me") continue;
      EXPECT_TRUE(members.contains(sender)) << text;
      ++signedByMembers;
    }
  }
  EXPECT_GT(signedByMembers, 0u);
}

}  // namespace
}  // namespace qm
