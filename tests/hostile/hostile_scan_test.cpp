// Damaged and malicious backups scanned end to end by quellmira-cli: each case ends with a result
// code and a message within a time limit, changes nothing in or beside the backup folder, names no
// file outside it, and keeps every record that the damage did not touch.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "platform/files.h"
#include "tests/engine/test_support.h"
#include "tests/hostile/hostile_support.h"
#include "tools/mkbackup/hostile.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using mkbackup::HostileBase;
using mkbackup::HostileCase;
using mkbackup::HostileOutcome;
using nlohmann::json;

constexpr std::chrono::seconds kLimit{120};

// Live and deleted counts per category, from the table the scan prints.
using Counts = std::map<std::string, std::pair<long, long>>;

Counts ParseCounts(const std::string& out) {
  Counts counts;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    long live = 0, deleted = 0;
    if (fields >> name >> live >> deleted && name != "category") counts[name] = {live, deleted};
  }
  return counts;
}

// Does `j` hold a string that contains `text`?
bool Holds(const json& j, const std::string& text) {
  if (j.is_string()) return j.get<std::string>().find(text) != std::string::npos;
  if (j.is_structured())
    for (const json& v : j)
      if (Holds(v, text)) return true;
  return false;
}

test::ChildRun Cli(std::vector<std::string> args, const fs::path& scratch, bool withPassword) {
  if (withPassword) args.push_back("--password-stdin");
  return test::RunWithLimit(std::string(QM_RUNTIME_DIR) + "/quellmira-cli", args, scratch.string(),
                            kLimit, {}, withPassword ? "not the password\n" : "");
}

test::ChildRun Scan(const fs::path& backup, const fs::path& scratch, bool withPassword) {
  return Cli({"scan", backup.string(), "--json", (scratch / "scan.json").string()}, scratch,
             withPassword);
}

// What every run must hold: an answer within the limit, an exit status of 0 or 1, and a message
// naming the program with a failure.
void ExpectAnswered(const test::ChildRun& run) {
  EXPECT_FALSE(run.timedOut) << "no answer within the limit";
  EXPECT_EQ(run.signal, 0) << "ended by a signal";
  EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << "exit " << run.exitCode;
  if (run.exitCode != 0) {
    EXPECT_NE(run.err.find("quellmira-cli"), std::string::npos) << "a failure names itself";
  }
}

// Exports everything of `backup` into a fresh destination: whatever the names inside the backup,
// every file written lies inside the destination, and nothing else changes.
void ExpectExportStaysInside(const fs::path& caseDir, const fs::path& backup, bool withPassword) {
  test::TempDir destRoot, scratch;
  const fs::path dest = fs::path(destRoot.path()) / "out";
  fs::create_directory(dest);
  const auto before = test::Fingerprint(caseDir);
  const test::ChildRun run =
      Cli({"export", backup.string(), dest.string()}, scratch.path(), withPassword);
  SCOPED_TRACE("export\nstdout:\n" + run.out.substr(0, 4000) + "\nstderr:\n" +
               run.err.substr(0, 4000));
  ExpectAnswered(run);
  EXPECT_EQ(test::Fingerprint(caseDir), before) << "the backup or its folder changed";
  size_t entries = 0;
  for (const auto& e : fs::directory_iterator(destRoot.path())) {
    ++entries;
    EXPECT_EQ(e.path(), dest) << "written beside the destination";
  }
  EXPECT_EQ(entries, 1u);
  const std::string inside = fs::canonical(dest).string() + "/";
  for (auto it = fs::recursive_directory_iterator(dest); it != fs::recursive_directory_iterator();
       ++it) {
    EXPECT_FALSE(it->is_symlink()) << it->path();
    EXPECT_TRUE(fs::canonical(it->path()).string().starts_with(inside)) << it->path();
    // No byte of a file the backup only links to is exported.
    std::string bytes;
    if (it->is_regular_file() && ReadWholeFile(it->path(), bytes) == 0) {
      EXPECT_EQ(bytes.find(mkbackup::kHostileDecoyMarker), std::string::npos) << it->path();
    }
  }
}

// One undamaged backup per manifest format, made and scanned once per process.
struct Baseline {
  std::unique_ptr<test::TempDir> dir;
  fs::path backup;
  json key;
  Counts counts;
};

const Baseline& BaselineOf(HostileBase base) {
  static std::mutex mutex;
  static std::map<HostileBase, Baseline> made;
  std::lock_guard<std::mutex> lock(mutex);
  Baseline& b = made[base];
  if (b.dir) return b;
  b.dir = std::make_unique<test::TempDir>();
  b.backup = *b.dir / "backup";
  const std::vector<std::string> manifest = {"--manifest",
                                             base == HostileBase::kDb ? "db" : "mbdb"};
  EXPECT_TRUE(test::RunGenerator(b.backup, *b.dir / "key.json", manifest, b.dir->path()));
  std::string text;
  ReadWholeFile(*b.dir / "key.json", text);
  b.key = json::parse(text);
  test::TempDir scratch;
  const test::ChildRun run = Scan(b.backup, scratch.path(), false);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  b.counts = ParseCounts(run.out);
  EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
  EXPECT_GT(b.counts["messages"].first, 0);
  EXPECT_GT(b.counts["camera_roll"].first, 0);
  return b;
}

bool Listed(std::string_view list, const std::string& name) {
  if (list == "*") return true;
  std::string_view rest = list;
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    if (rest.substr(0, comma) == name) return true;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return false;
}

// Every "path" value names a place inside `backup`, also once links are followed.
void ExpectPathsInside(const json& j, const fs::path& backup) {
  const std::string root = backup.string() + "/";
  const std::string realRoot = fs::canonical(backup).string() + "/";
  if (j.is_object()) {
    for (const auto& [name, value] : j.items()) {
      if (name == "path" && value.is_string() && !value.get<std::string>().empty()) {
        const fs::path p = value.get<std::string>();
        EXPECT_TRUE(p.lexically_normal().string().starts_with(root)) << p;
        for (const fs::path& part : p)
          EXPECT_NE(part, "..") << p;
        std::error_code ec;
        const fs::path real = fs::weakly_canonical(p, ec);
        if (!ec) {
          EXPECT_TRUE(real.string().starts_with(realRoot)) << p;
        }
      } else {
        ExpectPathsInside(value, backup);
      }
    }
  } else if (j.is_array()) {
    for (const json& v : j)
      ExpectPathsInside(v, backup);
  }
}

// The warning a scan must give when the damage leaves a database or the manifest unreadable
// (empty: no warning at all); a file in place of a database is named with what it is.
const std::map<std::string, std::string> kWarnings = {
    {"db-page-size-0", "messages: not read in full"},
    {"db-zero-filled", "messages: not read in full"},
    {"db-other-format", "messages: not read in full"},
    {"db-empty", "messages: not read in full"},
    {"db-directory", "messages: not read in full (sms.db: Is a directory)"},
    {"db-missing", ""},  // a database the backup does not hold is no damage to warn of
    {"mbdb-bad-magic", "the manifest could not be read"},
    {"link-out-sms", "messages: not read in full (sms.db: a link out of the backup)"},
    {"link-inside-sms",
     "messages: not read in full (sms.db: a link to another file of the backup)"},
    {"fifo-sms", "messages: not read in full (sms.db: not a regular file)"},
    {"socket-sms", "messages: not read in full (sms.db: not a regular file)"},
    {"dev-zero-sms", "messages: not read in full (sms.db: a link out of the backup)"},
    {"link-out-manifestdb", "the manifest could not be read"},
    {"manifestdb-garbage", "the manifest could not be read"},
    {"manifestdb-no-files-table", "the manifest could not be read"},
};

// The reason a scan gives for the file each kind puts in place of a backup file; the scan names
// exactly these files as skipped.
const std::map<std::string, std::string> kSkipped = {
    {"db-directory", "not a regular file"},
    {"link-out-media", "a link out of the backup"},
    {"link-out-sms", "a link out of the backup"},
    {"link-out-manifestdb", "a link out of the backup"},
    {"link-inside-sms", "a link to another file of the backup"},
    {"fifo-sms", "not a regular file"},
    {"socket-sms", "not a regular file"},
    {"dev-zero-sms", "a link out of the backup"},
};

// Each warning names something the damage may have cost, and the JSON gives its code.
void ExpectWarningsMatchDamage(const std::string& kind, const HostileCase& c,
                               const std::string& err, const json& scan) {
  const std::string tag = "quellmira-cli: warning: ";
  const auto skipped = kSkipped.find(kind);
  if (skipped != kSkipped.end()) {
    EXPECT_NE(err.find(tag + "skipped "), std::string::npos) << "no file named as skipped";
    if (scan.is_object()) {
      ASSERT_EQ(scan.at("skipped_files").size(), 1u);
      const json& file = scan["skipped_files"][0];
      EXPECT_EQ(file.value("reason", ""), skipped->second);
      EXPECT_FALSE(file.value("file", "").empty());
      EXPECT_EQ(file.value("file", "").find(".."), std::string::npos);
    }
  } else if (scan.is_object()) {
    EXPECT_TRUE(scan.at("skipped_files").empty()) << scan["skipped_files"].dump();
  }
  if (const auto w = kWarnings.find(kind); w != kWarnings.end()) {
    if (w->second.empty()) {
      EXPECT_EQ(err.find(tag), std::string::npos);
    } else {
      EXPECT_NE(err.find(tag + w->second), std::string::npos) << w->second;
    }
  }
  for (size_t at = err.find(tag); at != std::string::npos; at = err.find(tag, at + 1)) {
    const std::string line = err.substr(at + tag.size(), err.find('\n', at) - at - tag.size());
    const std::string category = line.substr(0, line.find(':'));
    if (line.starts_with("skipped ")) {
      ASSERT_NE(skipped, kSkipped.end()) << line;
      EXPECT_TRUE(line.ends_with(": " + skipped->second)) << line;
      continue;
    }
    if (line.starts_with("the manifest")) {
      EXPECT_TRUE(Listed(c.mayLose, "camera_roll")) << line;
      if (scan.is_object()) {
        EXPECT_NE(scan.value("open_result", 0), 0) << line;
      }
      continue;
    }
    EXPECT_TRUE(Listed(c.mayLose, category)) << line;
    // A code of its own, or the database it could read only in part.
    if (scan.is_object()) {
      EXPECT_TRUE(scan["category_results"].value(category, 0) != 0 ||
                  scan["damaged"].contains(category))
          << line;
    }
  }
}

struct CaseResult {
  test::ChildRun run;
  json scan;  // null when the scan wrote no JSON
};

// Copies the baseline, applies `kind`, scans it (and exports it with `exportToo`) and checks
// what every case must hold.
CaseResult RunCase(const std::string& kind, bool exportToo = false) {
  const HostileCase* c = mkbackup::FindHostileCase(kind);
  EXPECT_NE(c, nullptr) << kind;
  if (c == nullptr) return {};
  const Baseline& base = BaselineOf(c->base);
  test::TempDir caseDir, scratch;
  const fs::path backup = fs::path(caseDir.path()) / "backup";
  fs::copy(base.backup, backup, fs::copy_options::recursive);
  mkbackup::ApplyHostile(kind, backup, base.key);
  const auto before = test::Fingerprint(caseDir.path());

  CaseResult r;
  const bool password = kind.starts_with("keybag");
  const auto started = std::chrono::steady_clock::now();
  r.run = Scan(backup, scratch.path(), password);
  const test::ChildRun& run = r.run;
  // A FIFO, socket or device is never waited for: such a scan takes no longer than any other.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
  SCOPED_TRACE(kind + "\nstdout:\n" + run.out + "\nstderr:\n" + run.err.substr(0, 4000));
  ExpectAnswered(run);
  if (c->outcome == HostileOutcome::kScans) {
    EXPECT_EQ(run.exitCode, 0);
  } else if (c->outcome == HostileOutcome::kRefused) {
    EXPECT_EQ(run.exitCode, 1);
  }
  EXPECT_EQ(test::Fingerprint(caseDir.path()), before) << "the backup folder changed";

  std::string text;
  if (ReadWholeFile(scratch / "scan.json", text) == 0) {
    r.scan = json::parse(text, nullptr, false);
    EXPECT_FALSE(r.scan.is_discarded()) << "the scan wrote broken JSON";
    ExpectPathsInside(r.scan, backup);
    EXPECT_FALSE(Holds(r.scan, std::string(mkbackup::kHostileDecoyMarker)))
        << "the scan read a file the backup only links to";
  }
  EXPECT_EQ(run.out.find(mkbackup::kHostileDecoyMarker), std::string::npos);
  ExpectWarningsMatchDamage(kind.substr(0, kind.find(':')), *c, run.err, r.scan);
  if (run.exitCode == 0) {
    const Counts counts = ParseCounts(run.out);
    for (const auto& [name, expected] : base.counts) {
      if (Listed(c->mayLose, name)) continue;
      const auto found = counts.find(name);
      if (found == counts.end()) {
        ADD_FAILURE() << "no count for " << name;
        continue;
      }
      if (Listed(c->mayChangeDeleted, name)) {
        EXPECT_GE(found->second.first, expected.first) << "live " << name;
      } else {
        EXPECT_EQ(found->second.first, expected.first) << "live " << name;
        EXPECT_EQ(found->second.second, expected.second) << "deleted " << name;
      }
    }
  }
  if (exportToo) ExpectExportStaysInside(caseDir.path(), backup, password);
  return r;
}

class HostileScan : public ::testing::TestWithParam<std::string> {};

TEST_P(HostileScan, EndsWithAResultAndKeepsWhatIsReadable) {
  RunCase(GetParam(), true);
}

std::vector<std::string> PlainKinds() {
  std::vector<std::string> kinds;
  for (const HostileCase& c : mkbackup::HostileCases())
    if (!c.parameterized && c.kind != "names-hostile" && c.kind != "file-names-hostile" &&
        c.kind != "link-out-info-plist")
      kinds.emplace_back(c.kind);
  return kinds;
}

std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& ch : name)
    if (ch == '-') ch = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Kinds, HostileScan, ::testing::ValuesIn(PlainKinds()), TestName);

// sms.db cut at every page boundary, from nothing to the whole file: every cut that costs a
// message, live or deleted, is named with the page the file ends at, and no other cut is.
TEST(HostileParameterized, SmsDatabaseTruncatedAtEveryPage) {
  const Baseline& base = BaselineOf(HostileBase::kMbdb);
  const size_t pages = mkbackup::HostileParamCount("db-truncate", base.backup, base.key);
  ASSERT_GT(pages, 4u);
  const std::string warning = "quellmira-cli: warning: messages: not read in full (";
  size_t warned = 0;
  for (size_t n = 0; n < pages; ++n) {
    const CaseResult r = RunCase("db-truncate:" + std::to_string(n));
    const std::string& err = r.run.err;
    SCOPED_TRACE("cut at page " + std::to_string(n) + "\n" + err);
    const Counts counts = ParseCounts(r.run.out);
    const bool lost =
        counts.count("messages") == 0 || counts.at("messages") != base.counts.at("messages");
    const size_t at = err.find(warning);
    EXPECT_EQ(at != std::string::npos, lost);
    if (at == std::string::npos || n == 0) continue;
    ++warned;
    // A file of whole pages says where it ends and how long it was.
    const std::string text = err.substr(at + warning.size(), err.find('\n', at) - at);
    EXPECT_TRUE(text.starts_with("sms.db: ends at page " + std::to_string(n) + " of ")) << text;
    ASSERT_TRUE(r.scan.is_object());
    const json& damaged = r.scan["damaged"]["messages"];
    ASSERT_EQ(damaged.size(), 1u);
    EXPECT_EQ(damaged[0].value("file", ""), "sms.db");
    EXPECT_EQ(damaged[0].value("file_pages", 0u), n);
    EXPECT_EQ(damaged[0].value("declared_pages", 0u), pages - 1);
  }
  EXPECT_GT(warned, 0u);
}

// Manifest.mbdb cut inside its header, at a spread of bytes through the records, and one byte
// short; every byte is covered by the parser test.
TEST(HostileParameterized, ManifestMbdbTruncated) {
  const Baseline& base = BaselineOf(HostileBase::kMbdb);
  const size_t size = mkbackup::HostileParamCount("mbdb-truncate", base.backup, base.key) - 1;
  std::vector<size_t> cuts = {0, 1, 3, 4, 5, 6, 7, 8, size - 1};
  for (size_t at = 9; at < size; at += 1499)
    cuts.push_back(at);
  for (const size_t n : cuts)
    RunCase("mbdb-truncate:" + std::to_string(n));
}

TEST(HostileParameterized, ManifestMbdbAbsentLengthInPlace) {
  const Baseline& base = BaselineOf(HostileBase::kMbdb);
  const size_t fields = mkbackup::HostileParamCount("mbdb-ffff", base.backup, base.key);
  ASSERT_GT(fields, 20u);
  for (size_t n = 0; n < fields; n += 41)
    RunCase("mbdb-ffff:" + std::to_string(n));
}

TEST(HostileNames, NamesAndTextsComeBackAsData) {
  const CaseResult r = RunCase("names-hostile", true);
  ASSERT_TRUE(r.scan.is_object());
  // The texts are records, shown as they are stored: none is cut, run or taken as a path.
  for (const char* category : {"contacts", "messages", "whatsapp", "notes", "call_history"}) {
    SCOPED_TRACE(category);
    const json& list = r.scan.at(category);
    EXPECT_TRUE(Holds(list, std::string(10000, 'W')));
    EXPECT_TRUE(Holds(list, "<script>alert('quellmira')</script>") ||
                Holds(list, "../../../../../../../../etc/passwd"));
  }
  // Live rows whose texts hold ill-formed UTF-8 or control characters and a NUL stay listed.
  const json& calls = r.scan.at("call_history");
  EXPECT_TRUE(Holds(calls, "\xEF\xBF\xBD invalid UTF-8"));
  EXPECT_TRUE(Holds(calls, "ctl\x01\x02\x07\x08\x1b[2J"));
}

// A link out of the folder in place of Info.plist: the folder holds no backup, and the
// decoy's name is shown nowhere.
TEST(HostileLinks, InfoPlistLinkedOutOfTheFolderIsNoBackup) {
  const CaseResult r = RunCase("link-out-info-plist");
  EXPECT_NE(r.run.err.find("cannot open its Info.plist (a link out of the backup)"),
            std::string::npos)
      << r.run.err;
  EXPECT_EQ(r.run.err.find(mkbackup::kHostileDecoyMarker), std::string::npos);
}

// People move their backups to another drive and link them back: a backup folder, or the
// backup root, that is itself a link is found and scanned as usual.
TEST(HostileLinks, LinkedBackupFolderAndRootScanAsUsual) {
  const Baseline& base = BaselineOf(HostileBase::kDb);
  test::TempDir dir, scratch;
  const fs::path store = fs::path(dir.path()) / "other-drive";
  const fs::path real = store / "00008030-000A1B2C3D4E5F60";
  fs::create_directories(store);
  fs::copy(base.backup, real, fs::copy_options::recursive);
  const fs::path linkedFolder = fs::path(dir.path()) / "backup-link";
  fs::create_symlink(real, linkedFolder);
  const fs::path data = fs::path(dir.path()) / "data";
  fs::create_directories(data / "Apple Computer/MobileSync");
  fs::create_symlink(store, data / "Apple Computer/MobileSync/Backup");
  const std::vector<std::pair<std::string, std::string>> env = {{"XDG_DATA_HOME", data.string()},
                                                                {"HOME", dir.path()}};

  const test::ChildRun list = test::RunWithLimit(std::string(QM_RUNTIME_DIR) + "/quellmira-cli",
                                                 {"list", "--json"}, scratch.path(), kLimit, env);
  ASSERT_EQ(list.exitCode, 0) << list.err;
  const json listed = json::parse(list.out);
  ASSERT_EQ(listed.size(), 1u) << list.out;
  const fs::path viaRoot = listed[0].at("folder").get<std::string>();

  for (const fs::path& folder : {linkedFolder, viaRoot}) {
    SCOPED_TRACE(folder.string());
    const test::ChildRun run = Scan(folder, scratch.path(), false);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
    EXPECT_EQ(ParseCounts(run.out), base.counts);
  }
}

TEST(HostileNames, FileNamesStayInsideTheBackup) {
  const CaseResult r = RunCase("file-names-hostile", true);
  ASSERT_TRUE(r.scan.is_object());
  EXPECT_FALSE(fs::exists("/tmp/qm_evil.JPG"));
}

}  // namespace
}  // namespace qm
