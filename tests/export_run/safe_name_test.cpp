// Names from a backup made into single path components, and free names for recovered files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>

#include "platform/files.h"
#include "platform/utf.h"
#include "results/export/safe_name.h"
#include "results/export/unique_path.h"
#include "tests/engine/test_support.h"

namespace qm {
namespace {

// What every safe name must be, whatever it was made from.
void ExpectSafeComponent(const std::string& name, size_t maxBytes = kMaxComponentBytes) {
  EXPECT_FALSE(name.empty());
  EXPECT_LE(name.size(), maxBytes);
  EXPECT_TRUE(IsValidUtf8(name)) << name;
  EXPECT_NE(name, ".");
  EXPECT_NE(name, "..");
  EXPECT_NE(name.front(), '.') << name;
  EXPECT_EQ(name.find('/'), std::string::npos) << name;
  EXPECT_EQ(name.find('\\'), std::string::npos) << name;
  const std::u16string wide = Utf8ToUtf16(name);
  for (const char16_t c : wide)
    EXPECT_FALSE(c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) << "control in " << name;
}

TEST(SafeName, HostileNamesBecomeOneHarmlessComponent) {
  const struct {
    std::u16string in;
    std::string out;
  } cases[] = {
      {u"IMG_0001.JPG", "IMG_0001.JPG"},
      {u"Anna Müller", "Anna Müller"},
      {u"a/b", "a_b"},
      {u"../../x", "_._.._x"},
      {u"/etc/passwd", "_etc_passwd"},
      {u"..", "_."},
      {u".", "_"},
      {u".hidden", "_hidden"},
      {u"", "_"},
      {u"a\\b", "a_b"},
      {u"tab\there\nnew\rline", "tab_here_new_line"},
      {u"esc\x1b[31mred\x7f", "esc_[31mred_"},
      {std::u16string(u"nul\0in", 6), "nul_in"},
      {u"c1\u0085\u009b", "c1__"},
      {std::u16string(1, char16_t(0xD800)) + u"x", "\xEF\xBF\xBDx"},  // unpaired surrogate
      {u"\U0001F600 smile", "\xF0\x9F\x98\x80 smile"},
  };
  for (const auto& c : cases) {
    const std::string safe = SafeName(c.in);
    EXPECT_EQ(safe, c.out);
    ExpectSafeComponent(safe);
  }
}

TEST(SafeName, LongNamesAreCutAtACharacterBoundary) {
  EXPECT_EQ(SafeName(std::u16string(300, u'a')), std::string(255, 'a'));
  // Two-byte characters: 127 of them fit in 255 bytes, the 128th would not.
  const std::string accents = SafeName(std::u16string(300, u'é'));
  EXPECT_EQ(accents.size(), 254u);
  EXPECT_TRUE(IsValidUtf8(accents));
  // Four-byte characters with a smaller limit.
  std::u16string emoji;
  for (int i = 0; i < 100; ++i)
    emoji += u"\U0001F600";
  const std::string cut = SafeName(emoji, 10);
  EXPECT_EQ(cut, "\xF0\x9F\x98\x80\xF0\x9F\x98\x80");
  // A limit too small for the first character leaves the fallback.
  EXPECT_EQ(SafeName(u"\U0001F600", 3), "_");
}

TEST(SafeName, RandomNamesAlwaysGiveSafeComponents) {
  std::mt19937 rng(7);
  const char16_t pool[] = {u'a', u'.',   u'/',   u'\\',  0,    1,    0x1F, 0x7F, 0x85,
                           u'é', 0xD83D, 0xDE00, 0xDC00, u' ', u'-', u'(', u')'};
  for (int round = 0; round < 2000; ++round) {
    std::u16string name(rng() % 400, u'a');
    for (char16_t& c : name)
      c = pool[rng() % std::size(pool)];
    const size_t limit = 1 + rng() % 300;
    ExpectSafeComponent(SafeName(name, limit), std::max<size_t>(limit, 1));
  }
}

TEST(UniquePath, TakenNamesGetNumbersBeforeTheExtension) {
  test::TempDir dir;
  std::vector<std::string> made;
  for (int i = 0; i < 3; ++i) {
    const std::string path = UniqueFilePath(dir.path(), u"IMG_0001.JPG");
    test::WriteFile(path, "x");
    made.push_back(path.substr(dir.path().size() + 1));
  }
  EXPECT_EQ(made, (std::vector<std::string>{"IMG_0001.JPG", "IMG_0001(1).JPG", "IMG_0001(2).JPG"}));
  // No extension; only the last dot splits.
  test::WriteFile(dir / "notes", "");
  EXPECT_EQ(UniqueFilePath(dir.path(), u"notes"), dir / "notes(1)");
  test::WriteFile(dir / "a.tar.gz", "");
  EXPECT_EQ(UniqueFilePath(dir.path(), u"a.tar.gz"), dir / "a.tar(1).gz");
  // A dangling link takes its name: nothing is ever written through it.
  ASSERT_EQ(::symlink((dir / "nowhere").c_str(), (dir / "link.jpg").c_str()), 0);
  EXPECT_EQ(UniqueFilePath(dir.path(), u"link.jpg"), dir / "link(1).jpg");
  // A folder takes its name too.
  ASSERT_EQ(MakeDirectories(dir / "Team"), 0);
  EXPECT_EQ(UniquePath(dir.path(), "Team", ""), dir / "Team(1)");
}

TEST(UniquePath, NumberedLongNamesStayWithinTheLimit) {
  test::TempDir dir;
  const std::u16string name = std::u16string(300, u'é') + u".jpeg";
  const std::string first = UniqueFilePath(dir.path(), name);
  test::WriteFile(first, "");
  const std::string second = UniqueFilePath(dir.path(), name);
  const std::string base1 = first.substr(dir.path().size() + 1);
  const std::string base2 = second.substr(dir.path().size() + 1);
  EXPECT_LE(base1.size(), kMaxComponentBytes);
  EXPECT_LE(base2.size(), kMaxComponentBytes);
  EXPECT_TRUE(IsValidUtf8(base2));
  EXPECT_TRUE(base1.ends_with("é.jpeg"));
  EXPECT_TRUE(base2.ends_with("(1).jpeg"));
  EXPECT_NE(base1, base2);
  // The file system takes both.
  test::WriteFile(second, "");
  EXPECT_TRUE(FileExists(second));
}

}  // namespace
}  // namespace qm
