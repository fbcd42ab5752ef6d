/*
 * Checks conversion between UTF-8 and UTF-16 and UTF-8 validation: round trips through every
 * encoded length, and each ill-formed byte sequence or lone surrogate mapped to U+FFFD.
 */
#include "platform/utf.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(Utf, RoundTripsEveryPlane) {
  // The bytes cover the one-, two-, three- and four-byte UTF-8 forms.
  const std::string text = "Ab\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // A b é € 😀
  const std::u16string wide = Utf8ToUtf16(text);
  // The four-byte character falls outside the BMP and becomes a surrogate pair in UTF-16.
  EXPECT_EQ(wide, u"Ab\u00e9\u20ac\U0001F600");
  EXPECT_EQ(Utf16ToUtf8(wide), text);
  EXPECT_TRUE(IsValidUtf8(text));
}

TEST(Utf, IllFormedSequencesBecomeReplacementChars) {
  struct Case {
    std::string bytes;
    std::u16string expected;
  };
  const Case cases[] = {
      {"a\x80z", u"a\ufffdz"},                            // stray continuation byte
      {"\xC3", u"\ufffd"},                                // truncated two-byte form
      {"\xC0\xAF", u"\ufffd\ufffd"},                      // overlong '/'
      {"\xED\xA0\x80", u"\ufffd\ufffd\ufffd"},            // encoded surrogate
      {"\xF4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},  // above U+10FFFF
      {"\xFF", u"\ufffd"},
  };
  // Each case expects one U+FFFD for each unusable byte, except a truncated sequence, which yields
  // a single one.
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToUtf16(c.bytes), c.expected);
    EXPECT_FALSE(IsValidUtf8(c.bytes));
  }
}

TEST(Utf, UnpairedSurrogateEncodesAsReplacement) {
  // A lone high surrogate is written as U+FFFD, whose UTF-8 form is these three bytes.
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace qm
