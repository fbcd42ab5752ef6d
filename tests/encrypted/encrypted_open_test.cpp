// Opening encrypted backups through the real decryption tool: generated backups of every era and
// layout against their plain twins, wrong passwords, stops, a missing tool, and what may and may
// not be left on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <sstream>

#include "engine/backup_engine.h"
#include "engine/manifest_db.h"
#include "engine/manifest_mbdb.h"
#include "engine/scan_worker.h"
#include "engine/working_root.h"
#include "platform/dir_list.h"
#include "platform/free_space.h"
#include "platform/status.h"
#include "platform/utf.h"
#include "tests/encrypted/encrypted_support.h"

namespace qm {
namespace {

using test::Generate;
using test::Generated;

std::string U8(const std::u16string& s) {
  return Utf16ToUtf8(s);
}

// Every value the engine reports, and an answer chosen by the test.
struct Recorder {
  std::vector<int> values;
  std::function<int(Recorder&, int)> answer;
  static int Callback(void* user, int value) {
    auto* r = static_cast<Recorder*>(user);
    r->values.push_back(value);
    return r->answer ? r->answer(*r, value) : 0;
  }
};

class RecordingSink : public ScanMessageSink {
 public:
  void Post(int message, int wParam) override {
    std::lock_guard<std::mutex> lock(mutex_);
    posts.emplace_back(message, wParam);
  }
  std::vector<std::pair<int, int>> posts;

 private:
  std::mutex mutex_;
};

// An engine that runs the tool of this build, with the backup in `folder` selected.
void Select(BackupEngine& engine, const std::string& folder) {
  engine.toolFolder = test::RuntimeFolder();
  BackupInfo info;
  ASSERT_EQ(LoadBackupInfoFromFolder(info, Utf8ToUtf16(folder)), kOk);
  ASSERT_TRUE(info.encrypted);
  engine.SelectBackup(info);
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<DirEntry> entries;
  ListDirectory(folder, entries);
  std::vector<std::string> names;
  for (const DirEntry& e : entries)
    if (!e.isDirectory) names.push_back(e.name);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::pair<std::string, std::string>> Pairs(const ManifestList& list) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const ManifestEntry& e : list)
    out.emplace_back(e.key, e.fileID);
  return out;
}

// A scan's JSON with what must differ between a backup and its encrypted twin taken out: file
// paths keep only their names (the twin's files lie flat in the output folder), and the device
// block loses its folder and encryption flag.
nlohmann::json Comparable(nlohmann::json j) {
  j["device"].erase("folderPath");
  j["device"].erase("encrypted");
  std::function<void(nlohmann::json&)> walk = [&](nlohmann::json& node) {
    if (node.is_object()) {
      for (auto& [name, value] : node.items()) {
        if (name == "path" && value.is_string())
          value = std::filesystem::path(value.get<std::string>()).filename().string();
        else
          walk(value);
      }
    } else if (node.is_array()) {
      for (auto& item : node)
        walk(item);
    }
  };
  walk(j);
  return j;
}

struct EraCase {
  const char* name;
  const char* manifest;
  const char* layout;
  const char* era;
};

void PrintTo(const EraCase& c, std::ostream* os) {
  *os << c.name;
}

class EncryptedEra : public ::testing::TestWithParam<EraCase> {};

TEST_P(EncryptedEra, DecryptsToThePlainTwinAndScansAlike) {
  const EraCase& c = GetParam();
  const bool db = std::string(c.manifest) == "db";
  test::TempDir dir;
  const Generated plain = Generate(dir / "plain", c.manifest, c.layout);
  const Generated enc = Generate(dir / "encrypted", c.manifest, c.layout, c.era);
  const test::TreeState before = test::StateOf(enc.folder);

  // What an earlier run may have left: a stray file and a folder mode that is too wide.
  ASSERT_EQ(CreateDecryptOutputFolder(), 0);
  const std::string output = DecryptOutputFolder();
  test::WriteFile(output + "/stale", "from another backup");
  ::chmod(output.c_str(), 0755);

  BackupEngine engine;
  Recorder rec;
  engine.callback = &Recorder::Callback;
  engine.callbackUser = &rec;
  Select(engine, enc.folder);
  ASSERT_EQ(engine.Open(test::kPassword16), kOk);
  EXPECT_EQ(U8(engine.currentFolder), output);
  EXPECT_EQ(U8(engine.selected.folderPath), output);

  // Byte for byte the plain twin's files, flat, named by file ID, private to the user.
  std::vector<std::string> expected;
  for (const auto& m : plain.key.at("manifest")) {
    if (m.at("kind") != "file") continue;
    const std::string id = m.at("file_id");
    expected.push_back(id);
    std::string want, got;
    ASSERT_EQ(ReadWholeFile(JoinPath(plain.folder, m.at("backup_path").get<std::string>()), want),
              0);
    ASSERT_EQ(ReadWholeFile(JoinPath(output, id), got), 0) << id;
    EXPECT_TRUE(got == want) << id;
    EXPECT_EQ(test::ModeOf(JoinPath(output, id)), 0600u) << id;
  }
  ASSERT_FALSE(expected.empty());
  if (db) expected.push_back("Manifest.db-decypted");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FilesIn(output), expected);
  EXPECT_EQ(engine.backupFiles.size(), expected.size());
  EXPECT_EQ(test::ModeOf(output), 0700u);
  EXPECT_EQ(test::ModeOf(WorkingRoot()), 0700u);

  // The manifest is the plain twin's; a decrypted Manifest.db is read from the output folder and
  // never written into the backup.
  ManifestList twin;
  ASSERT_EQ(db ? LoadManifestDb(JoinPath(plain.folder, "Manifest.db"), twin)
               : LoadManifestMbdb(JoinPath(plain.folder, "Manifest.mbdb"), twin),
            kOk);
  EXPECT_EQ(Pairs(engine.manifest), Pairs(twin));
  EXPECT_FALSE(FileExists(JoinPath(enc.folder, "Manifest.db-decypted")));

  // 0 first, 1 once the tool counts, never beyond the open's share, which ends at 1 + 10.
  ASSERT_FALSE(rec.values.empty());
  EXPECT_EQ(rec.values.front(), 0);
  EXPECT_NE(std::find(rec.values.begin(), rec.values.end(), 1), rec.values.end());
  EXPECT_EQ(rec.values.back(), 1 + kDecryptStep);
  EXPECT_LE(*std::max_element(rec.values.begin(), rec.values.end()), 1 + kDecryptStep);

  // Opening again without a new selection would decrypt the output folder itself: refused, and
  // the decrypted files stay.
  EXPECT_EQ(engine.Open(test::kPassword16), kInvalidInput);
  EXPECT_EQ(FilesIn(output), expected);

  engine.CleanUp();
  EXPECT_TRUE(FilesIn(output).empty());
  EXPECT_TRUE(engine.backupFiles.empty());

  // A whole scan finds the same records in both, read through the command line.
  const std::string appData = dir / "cli-data";
  const test::CliRun p =
      test::RunCliWithInput({"scan", plain.folder, "--json", dir / "plain.json"}, "", appData);
  const test::CliRun e = test::RunCliWithInput(
      {"scan", enc.folder, "--password-stdin", "--json", dir / "encrypted.json"},
      std::string(test::kPassword) + "\n", appData);
  ASSERT_EQ(p.exitCode, 0) << p.err;
  ASSERT_EQ(e.exitCode, 0) << e.err;
  std::string pj, ej;
  ASSERT_EQ(ReadWholeFile(dir / "plain.json", pj), 0);
  ASSERT_EQ(ReadWholeFile(dir / "encrypted.json", ej), 0);
  const nlohmann::json pv = Comparable(nlohmann::json::parse(pj));
  const nlohmann::json ev = Comparable(nlohmann::json::parse(ej));
  EXPECT_FALSE(pv.at("messages").empty());
  EXPECT_FALSE(pv.at("contacts").empty());
  EXPECT_EQ(ev, pv);
  // The command line's engine cleaned up after itself.
  EXPECT_TRUE(FilesIn(JoinPath(appData, std::string(kWorkFolderName) + "/" + kWorkingRootName +
                                            "/" + kDecryptOutputName))
                  .empty());

  EXPECT_TRUE(test::StateOf(enc.folder) == before) << "the backup folder changed";
}

INSTANTIATE_TEST_SUITE_P(
    Eras, EncryptedEra,
    ::testing::Values(EraCase{"ios10_2_two_level", "db", "two-level", "ios10_2"},
                      EraCase{"ios10_2_flat", "db", "flat", "ios10_2"},
                      EraCase{"ios10_0", "db", "two-level", "ios10_0"},
                      EraCase{"mbdb_flat", "mbdb", "flat", "mbdb"},
                      EraCase{"mbdb_two_level", "mbdb", "two-level", "mbdb"}),
    [](const ::testing::TestParamInfo<EraCase>& info) { return std::string(info.param.name); });

// Two instances at once (the window and the command line, say): the second one neither empties
// the folder the first one decrypted into nor decrypts over it, and an instance's own folder
// leaves with it, or with the next instance when it ended without cleaning up.
TEST(Encrypted, ARunningInstanceKeepsItsDecryptedFiles) {
  test::TempDir dir;
  const Generated enc = Generate(dir / "encrypted", "db", "two-level", "ios10_2");
  const std::string shared = DecryptOutputFolder();

  auto first = std::make_unique<BackupEngine>();
  Select(*first, enc.folder);
  ASSERT_EQ(first->Open(test::kPassword16), kOk);
  ASSERT_EQ(U8(first->currentFolder), shared);
  const std::vector<std::string> files = FilesIn(shared);
  ASSERT_FALSE(files.empty());

  std::string own;
  {
    BackupEngine second;
    EXPECT_EQ(FilesIn(shared), files) << "the second instance's start emptied the first's folder";
    Select(second, enc.folder);
    ASSERT_EQ(second.Open(test::kPassword16), kOk);
    own = U8(second.currentFolder);
    EXPECT_NE(own, shared);
    EXPECT_EQ(own.rfind(WorkingRoot(), 0), 0u) << own;
    EXPECT_EQ(test::ModeOf(own), 0700u);
    EXPECT_EQ(FilesIn(own), files);
    EXPECT_EQ(FilesIn(shared), files);
  }
  EXPECT_FALSE(DirectoryExists(own)) << "the second instance left its folder behind";
  EXPECT_EQ(FilesIn(shared), files) << "the second instance's exit emptied the first's folder";

  // An instance that ended without cleaning up: its folder, no longer claimed, goes with the next
  // start, while the shared folder of the first instance stays.
  const std::string ended = shared + ".Xk29qZ";
  ASSERT_EQ(MakePrivateFolder(ended), 0);
  test::WriteFile(ended + "/3d0d7e5fb2ce288813306e4d4636395e047a3d28", "decrypted");
  BackupEngine third;
  EXPECT_FALSE(DirectoryExists(ended));
  EXPECT_EQ(FilesIn(shared), files);

  first.reset();
  EXPECT_TRUE(FilesIn(shared).empty());
}

TEST(Encrypted, WrongPasswordPostsOnlyThePasswordMessage) {
  test::TempDir dir;
  const Generated enc = Generate(dir / "encrypted", "db", "two-level", "ios10_2");
  const test::TreeState before = test::StateOf(enc.folder);
  BackupEngine engine;
  engine.toolFolder = test::RuntimeFolder();
  BackupInfo info;
  ASSERT_EQ(LoadBackupInfoFromFolder(info, Utf8ToUtf16(enc.folder)), kOk);
  RecordingSink sink;
  ScanControl control(&sink);
  ScanResults results;
  auto source = PrepareScan(engine, info, results, control);
  EXPECT_EQ(RunScanWorker(*source, ScanOptions::All(), u"not the password", results, control),
            kWrongPassword);
  EXPECT_EQ(sink.posts, (std::vector<std::pair<int, int>>{{kMsgBackupOpened, 1}}));
  EXPECT_TRUE(engine.backupFiles.empty());
  EXPECT_TRUE(engine.manifest.empty());
  EXPECT_EQ(U8(engine.currentFolder), enc.folder);
  EXPECT_TRUE(FilesIn(DecryptOutputFolder()).empty());
  EXPECT_TRUE(test::StateOf(enc.folder) == before);
}

// Key derivation with many rounds keeps the tool silent for a while: the stop must not wait for
// its first line, and the password must never show on a command line meanwhile.
TEST(Encrypted, StopWhileTheToolDerivesKeysEndsOpenAtOnce) {
  test::TempDir dir;
  const Generated enc = Generate(dir / "encrypted", "db", "two-level", "ios10_2", 300'000);
  BackupEngine engine;
  Select(engine, enc.folder);
  Recorder rec;
  size_t stoppedAt = 0;
  std::vector<std::string> toolCommands;
  rec.answer = [&](Recorder& r, int) {
    if (stoppedAt != 0) return kStopped;
    if (r.values.size() < 4) return 0;
    toolCommands = test::ProcessesMentioning(enc.folder);
    stoppedAt = r.values.size();
    return kStopped;
  };
  engine.callback = &Recorder::Callback;
  engine.callbackUser = &rec;
  EXPECT_EQ(engine.Open(test::kPassword16), kStopped);
  ASSERT_NE(stoppedAt, 0u);
  // One closing report after the stop, no further pass of the loop.
  EXPECT_EQ(rec.values.size(), stoppedAt + 1);
  EXPECT_EQ(std::count(rec.values.begin(), rec.values.end(), 1), 0) << "the tool had counted";
  // The tool was running with the backup on its command line, but not the password.
  ASSERT_EQ(toolCommands.size(), 1u);
  EXPECT_NE(toolCommands[0].find(std::string(kWorkFolderName) + "/tool"), std::string::npos);
  EXPECT_EQ(toolCommands[0].find(test::kPassword), std::string::npos) << toolCommands[0];
  // Nothing goes on decrypting after the stop.
  EXPECT_TRUE(test::ProcessesMentioning(enc.folder).empty());
  EXPECT_TRUE(engine.backupFiles.empty());
  EXPECT_EQ(U8(engine.currentFolder), enc.folder);
}

TEST(Encrypted, MissingToolFailsOpenAndTheScanGoesOn) {
  test::TempDir dir;
  const Generated enc = Generate(dir / "encrypted", "mbdb", "flat", "mbdb");
  BackupEngine engine;
  BackupInfo info;
  ASSERT_EQ(LoadBackupInfoFromFolder(info, Utf8ToUtf16(enc.folder)), kOk);
  RecordingSink sink;
  ScanControl control(&sink);
  ScanResults results;
  auto source = PrepareScan(engine, info, results, control);
  engine.toolFolder = dir / "no-tool-here/";
  EXPECT_EQ(engine.Open(test::kPassword16), kInvalidInput);
  EXPECT_EQ(U8(engine.currentFolder), enc.folder);

  ScanOptions options;
  options.Set(ScanCategory::kNotes);
  RunScanWorker(*source, options, test::kPassword16, results, control);
  ASSERT_FALSE(sink.posts.empty());
  EXPECT_EQ(sink.posts.front(), std::make_pair(kMsgRefreshTree, 0));
  EXPECT_EQ(sink.posts.back(), std::make_pair(kMsgScanFinished, 0));
  EXPECT_EQ(std::count(sink.posts.begin(), sink.posts.end(), std::make_pair(kMsgBackupOpened, 1)),
            0);
}

TEST(WorkingRoot, PrivateFolders) {
  test::TempDir dir;
  // New, and existing with a wide mode: both end up 0700.
  EXPECT_EQ(MakePrivateFolder(dir / "a/b/"), 0);
  EXPECT_EQ(test::ModeOf(dir / "a/b"), 0700u);
  EXPECT_EQ(test::ModeOf(dir / "a"), 0700u);
  std::filesystem::create_directories(dir / "wide");
  ::chmod((dir / "wide").c_str(), 0777);
  EXPECT_EQ(MakePrivateFolder(dir / "wide"), 0);
  EXPECT_EQ(test::ModeOf(dir / "wide"), 0700u);
  // A link someone put in its place is refused, and so is a plain file.
  std::filesystem::create_directory_symlink(dir / "wide", dir / "link");
  EXPECT_EQ(MakePrivateFolder(dir / "link"), ELOOP);
  test::WriteFile(dir / "file", "x");
  EXPECT_NE(MakePrivateFolder(dir / "file"), 0);
  // A folder of another user is refused (only root can make one here).
  if (::geteuid() == 0) {
    std::filesystem::create_directories(dir / "theirs");
    ASSERT_EQ(::chown((dir / "theirs").c_str(), 65534, 65534), 0);
    EXPECT_EQ(MakePrivateFolder(dir / "theirs"), EPERM);
  }
}

// The working root leaves the application-data file system only for a mount the user can write
// to. Checked for an unprivileged user in a child process, since root may write anywhere.
TEST(WorkingRoot, OnlyMountsTheUserCanWriteToCount) {
  if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    std::string lines;
    for (const MountSpace& m : WritableMounts())
      lines += m.mountPoint + (::access(m.mountPoint.c_str(), W_OK) == 0 ? " w\n" : " -\n");
    (void)!::write(fds[1], lines.data(), lines.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string lines;
  char buf[512];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
    lines.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Root's own file system root is listed for root, never for the other user.
  std::vector<std::string> rootMounts;
  for (const MountSpace& m : WritableMounts())
    rootMounts.push_back(m.mountPoint);
  EXPECT_NE(std::find(rootMounts.begin(), rootMounts.end(), "/"), rootMounts.end());
  // Each line of the child: a mount point, then "w" when that user can write there.
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) {
    const size_t space = line.rfind(' ');
    ASSERT_NE(space, std::string::npos);
    EXPECT_NE(line.substr(0, space), "/");
    EXPECT_EQ(line.substr(space + 1), "w") << line;
  }
}

}  // namespace
}  // namespace qm
