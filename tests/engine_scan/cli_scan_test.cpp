// quellmira-cli scan on backups written here.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "tests/engine/test_support.h"
#include "tests/engine_scan/test_backup.h"

namespace qm {
namespace {

struct CliRun {
  int exitCode = -1;
  std::string out, err;
};

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (const char c : s)
    q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs quellmira-cli scan with its own application-data folder, capturing both outputs.
CliRun Scan(const test::TempDir& dir, const std::vector<std::string>& args) {
  std::string cmd = "XDG_DATA_HOME=" + Quote(dir / "xdg") + " " +
                    Quote(std::string(QM_RUNTIME_DIR) + "/quellmira-cli") + " scan";
  for (const std::string& a : args)
    cmd += " " + Quote(a);
  cmd += " >" + Quote(dir / "out") + " 2>" + Quote(dir / "err");
  CliRun r;
  const int status = std::system(cmd.c_str());
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ReadWholeFile(dir / "out", r.out);
  ReadWholeFile(dir / "err", r.err);
  return r;
}

std::vector<std::string> Names(const nlohmann::json& list) {
  std::vector<std::string> out;
  for (const auto& record : list)
    out.push_back(record.at("name").get<std::string>());
  return out;
}

TEST(CliScan, WritesEveryCategoryAsJson) {
  test::TempDir dir;
  test::TestBackup backup(dir / "backup");
  backup.Add("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.JPG", test::JpegExif(3000));
  backup.Add("MediaDomain", "Media/PhotoStreamsData/1/b.jpg", test::JpegJfif(1000));
  backup.Add("MediaDomain", "Media/PhotoStreamsData/1/A.jpg", test::JpegJfif(1000));
  backup.Add("AppDomain-com.burbn.instagram", "Documents/a.jpg", test::JpegExif(1500));
  backup.Add("AppDomain-net.whatsapp.WhatsApp", "Library/Media/v.mp4", test::Mp4(1500));
  backup.Write(test::ManifestKind::kDb);

  const CliRun run = Scan(dir, {backup.folder(), "--json", dir / "scan.json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("camera_roll"), std::string::npos);
  EXPECT_NE(run.out.find("result: 0"), std::string::npos);
  std::string text;
  ASSERT_EQ(ReadWholeFile(dir / "scan.json", text), 0);
  const nlohmann::json j = nlohmann::json::parse(text);
  for (const char* key : {"camera_roll", "photo_stream", "app_photos", "app_videos", "messages",
                          "message_attachments", "contacts", "call_history", "notes", "whatsapp",
                          "whatsapp_attachments"})
    EXPECT_TRUE(j.at(key).is_array()) << key;
  EXPECT_EQ(Names(j["camera_roll"]), std::vector<std::string>{"IMG_0001.JPG"});
  EXPECT_EQ(j["camera_roll"][0]["size"], 3000);
  EXPECT_EQ(Names(j["photo_stream"]), (std::vector<std::string>{"A.jpg", "b.jpg"}));
  EXPECT_EQ(j["app_photos"][0]["app"], "burbn.instagram");
  EXPECT_EQ(Names(j["whatsapp_attachments"]), std::vector<std::string>{"v.MP4"});
  EXPECT_EQ(j["device"]["displayName"], "Test Phone");
  EXPECT_EQ(j["device"]["serialNumber"], "SN123");
  EXPECT_EQ(j["result"], 0);
}

TEST(CliScan, OnlyTheNamedCategoriesRun) {
  test::TempDir dir;
  test::TestBackup backup(dir / "backup");
  backup.Add("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.JPG", test::JpegExif(3000));
  backup.Add("HomeDomain", "Library/Notes/notes.sqlite",  // one page of 4096 bytes, no tables
             test::Padded(std::string_view("SQLite format 3\0\x10\x00", 18), 4096));
  backup.Write(test::ManifestKind::kMbdb);
  const CliRun run = Scan(dir, {backup.folder(), "--only", "photo_stream,notes"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.find("camera_roll"), std::string::npos);
  EXPECT_NE(run.out.find("photo_stream"), std::string::npos);
  EXPECT_NE(run.out.find("notes"), std::string::npos);
}

TEST(CliScan, FailuresExitNonZeroWithOneLine) {
  test::TempDir dir;
  test::TestBackup backup(dir / "backup");
  backup.Write(test::ManifestKind::kDb);
  const struct {
    std::vector<std::string> args;
    const char* reason;
  } cases[] = {
      {{backup.folder(), "--only", "camera_roll,bogus"}, "unknown category 'bogus'"},
      {{dir / "nothing-here"}, "no backup in"},
  };
  for (const auto& c : cases) {
    const CliRun run = Scan(dir, c.args);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

}  // namespace
}  // namespace qm
