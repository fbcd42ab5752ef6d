// Scans of backups written by mkbackup, in both manifest formats and both layouts, compared with
// the generator's answer key.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <tuple>

#include "engine/scan_worker.h"
#include "platform/files.h"
#include "platform/status.h"
#include "platform/utf.h"
#include "sqlite_reader/record_sort.h"
#include "tests/engine/test_support.h"
#include "tests/engine_scan/test_backup.h"

namespace qm {
namespace {

// name, path, size, app
using MediaRow = std::tuple<std::string, std::string, uint64_t, std::string>;
using Rows = std::vector<MediaRow>;

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (const char c : s)
    q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs mkbackup with `options`; returns the parsed answer key.
nlohmann::json GenerateWith(const test::TempDir& dir, const std::string& options) {
  const std::string cmd =
      "ASAN_OPTIONS=detect_leaks=0 " + Quote(std::string(QM_RUNTIME_DIR) + "/mkbackup") +
      " --profile tiny --out " + Quote(dir / "backup") + " --answer-key " +
      Quote(dir / "key.json") + " " + options + " >/dev/null 2>" + Quote(dir / "mkbackup.err");
  const int status = std::system(cmd.c_str());
  std::string text;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      ReadWholeFile(dir / "key.json", text) != 0) {
    std::string err;
    ReadWholeFile(dir / "mkbackup.err", err);
    ADD_FAILURE() << "mkbackup failed: " << err;
    return {};
  }
  return nlohmann::json::parse(text);
}

nlohmann::json Generate(const test::TempDir& dir, const std::string& manifest,
                        const std::string& layout) {
  return GenerateWith(dir, "--manifest " + manifest + " --layout " + layout);
}

Rows Expected(const nlohmann::json& key, const std::string& folder, const std::string& category) {
  Rows rows;
  for (const auto& m : key.at("media")) {
    if (m.at("category") != category) continue;
    const bool app = category == "app_photo" || category == "app_video";
    rows.emplace_back(m.at("name"), JoinPath(folder, m.at("backup_path").get<std::string>()),
                      m.at("size"), app ? m.at("app").get<std::string>() : "");
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The rows of a list, which must come sorted by name without regard to case.
template <typename Record>
Rows Found(const std::vector<Record>& list, bool withApp = false) {
  Rows rows;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0) {
      EXPECT_LE(CompareNoCase(list[i - 1].name, list[i].name), 0) << "not in name order";
    }
    std::string app;
    if constexpr (requires { list[i].app; }) {
      if (withApp) app = Utf16ToUtf8(list[i].app);
    }
    rows.emplace_back(Utf16ToUtf8(list[i].name), Utf16ToUtf8(list[i].path), list[i].size, app);
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

Rows Found(const AppMediaGroups& groups) {
  Rows rows;
  for (const auto& [app, files] : groups) {
    for (const AppMediaFile& f : files)
      EXPECT_EQ(f.app, app);
    const Rows part = Found(files, true);
    rows.insert(rows.end(), part.begin(), part.end());
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

class GeneratedScan : public ::testing::TestWithParam<std::tuple<const char*, const char*>> {};

TEST_P(GeneratedScan, MediaCategoriesMatchTheAnswerKey) {
  const auto [manifest, layout] = GetParam();
  test::TempDir dir;
  const nlohmann::json key = Generate(dir, manifest, layout);
  ASSERT_FALSE(key.is_null());
  const std::string folder = dir / "backup";
  const auto before = test::HashTree(folder);

  BackupEngine engine;
  ScanControl control(nullptr);
  ScanResults results;
  BackupInfo info;
  ASSERT_EQ(LoadBackupInfoFromFolder(info, Utf8ToUtf16(folder)), kOk);
  auto source = PrepareScan(engine, info, results, control);
  EXPECT_EQ(source->Open(u""), kOk);
  EXPECT_EQ(engine.manifest.size(),
            key.at("manifest").size() -
                (std::string(manifest) == "mbdb"
                     ? std::count_if(key["manifest"].begin(), key["manifest"].end(),
                                     [](const auto& e) { return e["kind"] == "directory"; })
                     : 0));
  RunScanWorker(*source, ScanOptions::All(), u"", results, control);

  EXPECT_EQ(Found(results.cameraRoll), Expected(key, folder, "camera_roll"));
  EXPECT_EQ(Found(results.photoStream), Expected(key, folder, "photo_stream"));
  EXPECT_EQ(Found(results.messageAttachments), Expected(key, folder, "message_attachment"));
  EXPECT_EQ(Found(results.appPhotos), Expected(key, folder, "app_photo"));
  EXPECT_EQ(Found(results.appVideos), Expected(key, folder, "app_video"));
  EXPECT_EQ(Found(results.whatsAppAttachments), Expected(key, folder, "whatsapp_attachment"));
  EXPECT_FALSE(results.cameraRoll.empty());
  EXPECT_EQ(test::HashTree(folder), before);
}

// The address book left in write-ahead-log mode: its rows lie only in the log, an updated
// person's old version only in an earlier frame. The scan shows the contacts as the phone last
// committed them, gives the old version back once as deleted, and leaves the folder as it was.
class WalScan : public ::testing::TestWithParam<const char*> {};

TEST_P(WalScan, ContactsAreReadThroughTheLog) {
  test::TempDir dir;
  const nlohmann::json key = GenerateWith(dir, std::string(GetParam()) + " --wal");
  ASSERT_TRUE(key.contains("wal"));
  const std::string folder = dir / "backup";
  const auto before = test::HashTree(folder);

  BackupEngine engine;
  ScanControl control(nullptr);
  ScanResults results;
  BackupInfo info;
  ASSERT_EQ(LoadBackupInfoFromFolder(info, Utf8ToUtf16(folder)), kOk);
  auto source = PrepareScan(engine, info, results, control);
  EXPECT_EQ(source->Open(u""), kOk);
  RunScanWorker(*source, ScanOptions::All(), u"", results, control);

  // The contacts' search table: its first two columns are the first and last name, the fourth
  // the phones (people without one are not listed).
  const nlohmann::json& updated = key["wal"]["updated"];
  const nlohmann::json& table =
      key["databases"]["addressbook"]["tables"][updated["table"].get<std::string>()];
  size_t liveInKey = 0;
  std::u16string name;
  for (const auto& row : table["rows"]) {
    liveInKey += !row.value("deleted", false) && row["values"][3].is_string() &&
                 !row["values"][3].get<std::string>().empty();
    if (row["rowid"] == updated["row_id"])
      name = Utf8ToUtf16(row["values"][0].get<std::string>() + " " +
                         row["values"][1].get<std::string>());
  }
  const std::u16string newer = Utf8ToUtf16(updated["new"].get<std::string>());
  const std::u16string older = Utf8ToUtf16(updated["old"].get<std::string>());
  size_t live = 0, newerLive = 0, olderDeleted = 0, olderLive = 0;
  for (const ContactEntry& c : results.contacts) {
    live += c.deleted ? 0 : 1;
    if (c.name != name) continue;
    newerLive += !c.deleted && c.company == newer;
    olderDeleted += c.deleted && c.company == older;
    olderLive += !c.deleted && c.company == older;
  }
  EXPECT_EQ(live, liveInKey);
  EXPECT_EQ(newerLive, 1u);
  EXPECT_EQ(olderDeleted, 1u);
  EXPECT_EQ(olderLive, 0u);
  EXPECT_EQ(test::HashTree(folder), before);
}

INSTANTIATE_TEST_SUITE_P(Manifests, WalScan, ::testing::Values("--manifest mbdb", "--era ios17"),
                         [](const auto& info) {
                           return std::string(info.param).find("mbdb") != std::string::npos
                                      ? std::string("classic_mbdb")
                                      : std::string("ios17");
                         });

INSTANTIATE_TEST_SUITE_P(Layouts, GeneratedScan,
                         ::testing::Combine(::testing::Values("mbdb", "db"),
                                            ::testing::Values("flat", "two-level")),
                         [](const auto& info) {
                           std::string name =
                               std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param);
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace qm
