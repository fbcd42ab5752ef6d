/*
 * Tests IniFile's parsing of text in memory, its output limits counted in UTF-16 units, loading a
 * missing file, and IniWriteString editing a file on disk. Each write test runs in a fresh
 * temporary folder that SetUp creates and TearDown removes, and checks the result by reading the
 * whole file back.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/files.h"
#include "platform/status.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

std::string ReadBack(const std::string& path) {
  std::string text;
  EXPECT_EQ(ReadWholeFile(path, text), kOk);
  return text;
}

class IniWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "qm-ini-XXXXXX").string();
    dir_ = ::mkdtemp(tmpl.data());
    path_ = dir_ + "/config.ini";
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string dir_;
  std::string path_;
};

TEST(IniFileTest, ParsesSectionsLinesAndStrings) {
  IniFile ini;
  ini.Parse(
      "\xEF\xBB\xBF; comment before any section\r\n"
      "stray=line\n"
      "[DefaultLanguage]\r\n"
      "  Default = \"German\"  \r\n"
      "\n"
      "[Languages]\n"
      "English=English\n"
      "; not a language\n"
      "German=Deutsch=de\n"
      "[defaultlanguage]\n"
      "Default=Ignored\n");
  // A byte-order mark, CRLF endings, comments and lines before the first section are ignored.
  // Names match without regard to case, values lose surrounding spaces and quotes, and a repeated
  // section is ignored, so "Ignored" is never returned.
  EXPECT_EQ(ini.SectionNames(1024), (std::vector<std::string>{"DefaultLanguage", "Languages"}));
  EXPECT_EQ(ini.ReadString("DEFAULTLANGUAGE", "default", "English", 63), "German");
  EXPECT_EQ(ini.ReadString("Languages", "Missing", "English", 63), "English");
  EXPECT_EQ(ini.ReadString("NoSuch", "Default", "English", 63), "English");
  EXPECT_EQ(ini.SectionLines("Languages", 10240),
            (std::vector<std::string>{"English=English", "German=Deutsch=de"}));
  EXPECT_TRUE(ini.SectionLines("NoSuch", 10240).empty());
}

TEST(IniFileTest, BufferLimitsDropWholeLinesAndCutStrings) {
  IniFile ini;
  // "a=1" and "b=22" take 4 and 5 units; the list end takes one more.
  ini.Parse("[S]\na=1\nb=22\nc=3\n[T]\n[U]\n");
  // Each line costs its length plus one, and the list end costs one more. So 4 + 5 + 1 = 10 fits
  // two lines, while 9 fits only "a=1". For names, "S" and "T" take 2 units each plus 1 for the
  // end, exactly 5.
  EXPECT_EQ(ini.SectionLines("S", 10).size(), 2u);
  EXPECT_EQ(ini.SectionLines("S", 9).size(), 1u);
  EXPECT_TRUE(ini.SectionLines("S", 1).empty());
  EXPECT_EQ(ini.SectionNames(5), (std::vector<std::string>{"S", "T"}));

  // Cutting counts UTF-16 units and never splits a character: "ä" is one unit, U+1F600 two.
  ini.Parse("[S]\nk=\xC3\xA4\xC3\xA4\xF0\x9F\x98\x80x\n");
  EXPECT_EQ(ini.ReadString("S", "k", "", 2), "\xC3\xA4\xC3\xA4");
  // A limit of 3 holds the two "ä" but not the two-unit emoji, which is dropped whole rather than
  // split.
  EXPECT_EQ(ini.ReadString("S", "k", "", 3), "\xC3\xA4\xC3\xA4");
  EXPECT_EQ(ini.ReadString("S", "k", "", 4), "\xC3\xA4\xC3\xA4\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf16Length("\xC3\xA4\xF0\x9F\x98\x80"), 3u);
}

TEST(IniFileTest, MissingFileLoadsEmpty) {
  IniFile ini;
  EXPECT_NE(ini.Load("/nonexistent/qm/config.ini"), kOk);
  EXPECT_TRUE(ini.SectionNames(1024).empty());
  EXPECT_EQ(ini.ReadString("DefaultLanguage", "Default", "English", 63), "English");
}

TEST_F(IniWriteTest, RewritesOnlyTheKeyLine) {
  const std::string before =
      "; settings\r\n[DefaultLanguage]\r\nDefault = English  \r\nOther=1\r\n\r\n"
      "[Languages]\r\nEnglish=English\r\nGerman=Deutsch\r\n";
  ASSERT_EQ(WriteWholeFile(path_, before), kOk);
  // Only the key line is replaced, and it is written without the spaces around "=". Every other
  // line keeps its CRLF ending.
  ASSERT_EQ(IniWriteString(path_, "DefaultLanguage", "Default", "German"), kOk);
  EXPECT_EQ(ReadBack(path_),
            "; settings\r\n[DefaultLanguage]\r\nDefault=German\r\nOther=1\r\n\r\n"
            "[Languages]\r\nEnglish=English\r\nGerman=Deutsch\r\n");
  IniFile ini;
  ASSERT_EQ(ini.Load(path_), kOk);
  EXPECT_EQ(ini.ReadString("DefaultLanguage", "Default", "", 63), "German");
  // No temporary file may be left beside the target after a write.
  EXPECT_FALSE(fs::exists(path_ + ".tmp"));
}

TEST_F(IniWriteTest, AddsMissingKeySectionAndFile) {
  // No file: it is created.
  ASSERT_EQ(IniWriteString(path_, "DefaultLanguage", "Default", "German"), kOk);
  EXPECT_EQ(ReadBack(path_), "[DefaultLanguage]\nDefault=German\n");

  // A missing key goes after the section's last line, before the next section.
  ASSERT_EQ(WriteWholeFile(path_, "[A]\nx=1\n\n[B]\ny=2"), kOk);
  // Section lookup ignores case, so "a" finds [A], and the key lands before the blank line.
  // Appending to a file whose last line has no newline adds one first, and an empty value is
  // allowed.
  ASSERT_EQ(IniWriteString(path_, "a", "z", "3"), kOk);
  EXPECT_EQ(ReadBack(path_), "[A]\nx=1\nz=3\n\n[B]\ny=2");
  ASSERT_EQ(IniWriteString(path_, "B", "w", ""), kOk);
  EXPECT_EQ(ReadBack(path_), "[A]\nx=1\nz=3\n\n[B]\ny=2\nw=\n");
  // A section that does not exist is appended at the end of the file.
  ASSERT_EQ(IniWriteString(path_, "C", "v", "4"), kOk);
  EXPECT_EQ(ReadBack(path_), "[A]\nx=1\nz=3\n\n[B]\ny=2\nw=\n[C]\nv=4\n");
}

TEST_F(IniWriteTest, RejectsTextThatWouldBreakTheFile) {
  ASSERT_EQ(WriteWholeFile(path_, "[A]\nx=1\n"), kOk);
  // Each case must be refused: line breaks in values, "=" in keys, "]" in sections, empty names
  // and a CR in a key. The file must be left as it was.
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {{"A", "x", "1\n[B]"}, {"A", "x=y", "1"}, {"A]", "x", "1"},
               {"", "x", "1"},       {"A", "", "1"},    {"A", "k\r", "1"}};
  for (const Case& c : cases) {
    EXPECT_EQ(IniWriteString(path_, c.section, c.key, c.value), kInvalidInput) << c.key;
  }
  EXPECT_EQ(ReadBack(path_), "[A]\nx=1\n");
}

TEST_F(IniWriteTest, UnwritableFolderReportsError) {
  EXPECT_NE(IniWriteString(dir_ + "/missing/config.ini", "A", "x", "1"), kOk);
}

}  // namespace
}  // namespace qm
