#include "engine/file_extract.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/files.h"
#include "platform/status.h"
#include "platform/utf.h"
#include "tests/engine/test_support.h"
#include "tests/engine_scan/test_backup.h"

namespace qm {
namespace {

std::u16string U(const std::string& s) {
  return Utf8ToUtf16(s);
}

std::string Contents(const std::string& path) {
  std::string data;
  ReadWholeFile(path, data);
  return data;
}

struct PreviewLog {
  std::vector<int> percents;
  int stopAt = -1;  // answer 2 at this call (0-based); -1 never
};

int PreviewReport(void* user, int percent) {
  auto* log = static_cast<PreviewLog*>(user);
  log->percents.push_back(percent);
  return static_cast<int>(log->percents.size()) - 1 == log->stopAt ? kStopped : 0;
}

struct CopyLog {
  std::vector<std::pair<int, int>> reports;  // (percent, code)
  int stopAt = -1;
};

int CopyReport(void* user, int percent, int code, const std::u16string&) {
  auto* log = static_cast<CopyLog*>(user);
  log->reports.emplace_back(percent, code);
  return static_cast<int>(log->reports.size()) - 1 == log->stopAt ? 7 : 0;
}

class FileExtractTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::u16string work = U(dir / "work") + u"/";
  void SetUp() override { MakeDirectories(dir / "work"); }
};

TEST_F(FileExtractTest, LargeThenSmallPreviewLeavesTheSmallFile) {
  const std::string large = test::Mp4(300 * 1024), small = test::Mp4(4096);
  test::WriteFile(dir / "large", large);
  test::WriteFile(dir / "small", small);
  std::u16string temp;
  PreviewLog log;
  ASSERT_EQ(ExtractForPreview(work, U(dir / "large"), temp, PreviewReport, &log), kOk);
  EXPECT_EQ(temp, work + u"tmp.avi");
  // Five chunks: 64, 128, 192, 256 KiB and the rest, then the final 100.
  EXPECT_EQ(log.percents, (std::vector<int>{21, 42, 64, 85, 100, 100}));
  ASSERT_EQ(ExtractForPreview(work, U(dir / "small"), temp, nullptr, nullptr), kOk);
  EXPECT_EQ(Contents(Utf16ToUtf8(temp)), small);
}

TEST_F(FileExtractTest, PreviewNamesFollowTheKind) {
  struct Case {
    std::string content;
    std::u16string name;
  } cases[] = {
      {test::Gif(), u"tmp.jpg"},
      {test::JpegExif(), u"tmp.jpg"},
      {test::Padded(std::string("RIFF\x10\0\0\0WAVEfmt ", 16), 1024), u"tmp.wav"},
      {test::Padded(std::string("ID3\x04\0\0\0\0\0\0", 10), 1024), u"tmp.wav"},
  };
  for (const Case& c : cases) {
    test::WriteFile(dir / "src", c.content);
    std::u16string temp;
    ASSERT_EQ(ExtractForPreview(work, U(dir / "src"), temp, nullptr, nullptr), kOk);
    EXPECT_EQ(temp, work + c.name);
    EXPECT_EQ(Contents(Utf16ToUtf8(temp)), c.content);
  }
}

TEST_F(FileExtractTest, UnrecognisedSourceCopiesNothing) {
  test::WriteFile(dir / "src", std::string(100, 'x'));
  std::u16string temp;
  PreviewLog log;
  EXPECT_EQ(ExtractForPreview(work, U(dir / "src"), temp, PreviewReport, &log), kInvalidInput);
  EXPECT_TRUE(temp.empty());
  EXPECT_TRUE(log.percents.empty());
  EXPECT_FALSE(FileExists(dir / "work/tmp.jpg"));
  EXPECT_EQ(ExtractForPreview(work, U(dir / "missing"), temp, nullptr, nullptr), kInvalidInput);
}

TEST_F(FileExtractTest, CopyOutCreatesFoldersAndReports) {
  const std::string data = test::JpegExif(70000);
  test::WriteFile(dir / "src", data);
  const std::u16string dest = U(dir / "out/a/b/IMG_1.JPG");
  CopyLog log;
  ASSERT_EQ(CopyOut(U(dir / "src"), dest, CopyReport, &log), kOk);
  EXPECT_EQ(Contents(Utf16ToUtf8(dest)), data);
  EXPECT_EQ(log.reports, (std::vector<std::pair<int, int>>{{93, 0}, {100, 0}, {100, 0}}));
}

TEST_F(FileExtractTest, CopyOutStopAfterFirstChunkKeepsIt) {
  const std::string data = test::JpegExif(200 * 1024);
  test::WriteFile(dir / "src", data);
  const std::u16string dest = U(dir / "out/x.jpg");
  CopyLog log;
  log.stopAt = 0;
  EXPECT_EQ(CopyOut(U(dir / "src"), dest, CopyReport, &log), 7);
  EXPECT_EQ(log.reports.size(), 1u);  // no final report after a stop
  EXPECT_EQ(Contents(Utf16ToUtf8(dest)), data.substr(0, kCopyChunkSize));
}

TEST_F(FileExtractTest, CopyOutEmptyAndMissingSources) {
  test::WriteFile(dir / "empty", "");
  CopyLog log;
  EXPECT_EQ(CopyOut(U(dir / "empty"), U(dir / "out/empty"), CopyReport, &log), kOk);
  EXPECT_TRUE(FileExists(dir / "out/empty"));
  EXPECT_TRUE(log.reports.empty());
  EXPECT_EQ(CopyOut(U(dir / "missing"), U(dir / "out/m"), CopyReport, &log), kInvalidInput);
  EXPECT_EQ(log.reports, (std::vector<std::pair<int, int>>{{100, kInvalidInput}}));
}

TEST_F(FileExtractTest, CopyOntoItselfNeverTruncatesTheSource) {
  const std::string data = test::JpegExif(5000);
  test::WriteFile(dir / "src", data);
  EXPECT_EQ(CopyOut(U(dir / "src"), U(dir / "src"), nullptr, nullptr), kInvalidInput);
  EXPECT_EQ(Contents(dir / "src"), data);
  ASSERT_EQ(::symlink((dir / "src").c_str(), (dir / "work/tmp.jpg").c_str()), 0);
  std::u16string temp;
  EXPECT_EQ(ExtractForPreview(work, U(dir / "src"), temp, nullptr, nullptr), kInvalidInput);
  EXPECT_EQ(Contents(dir / "src"), data);
}

// A link planted where a copy goes is refused, whatever it points at: the file behind it (here
// another file of the backup) keeps its bytes.
TEST_F(FileExtractTest, CopyNeverFollowsALinkInTheDestinationsPlace) {
  const std::string data = test::JpegExif(5000);
  test::WriteFile(dir / "src", data);
  test::WriteFile(dir / "evidence", "other backup file");
  MakeDirectories(dir / "out");
  ASSERT_EQ(::symlink((dir / "evidence").c_str(), (dir / "out/IMG.JPG").c_str()), 0);
  CopyLog log;
  EXPECT_EQ(CopyOut(U(dir / "src"), U(dir / "out/IMG.JPG"), CopyReport, &log), kInvalidInput);
  EXPECT_EQ(Contents(dir / "evidence"), "other backup file");
  ASSERT_EQ(::symlink((dir / "evidence").c_str(), (dir / "work/tmp.jpg").c_str()), 0);
  std::u16string temp;
  EXPECT_EQ(ExtractForPreview(work, U(dir / "src"), temp, nullptr, nullptr), kInvalidInput);
  EXPECT_EQ(Contents(dir / "evidence"), "other backup file");
}

}  // namespace
}  // namespace qm
