// The reader of archived attributed strings: a message body a phone wrote (public sample bytes),
// archives written here the same way (mutable classes, long and non-ASCII texts), and damage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sqlite_reader/typedstream.h"
#include "tests/sqlite_reader/archive_builder.h"

namespace qm::test {
namespace {

// The attributedBody of a message whose text is "Fesker", as a phone archived it.
std::string PhoneSample() {
  return Bytes({0x04, 0x0B}) + "streamtyped" +
         Bytes({0x81, 0xE8, 0x03, 0x84, 0x01, 0x40, 0x84, 0x84, 0x84, 0x12}) +
         "NSAttributedString" + Bytes({0x00, 0x84, 0x84, 0x08}) + "NSObject" +
         Bytes({0x00, 0x85, 0x92, 0x84, 0x84, 0x84, 0x08}) + "NSString" +
         Bytes({0x01, 0x94, 0x84, 0x01, 0x2B, 0x06}) + "Fesker" +
         Bytes({0x86, 0x84, 0x02, 'i', 'I', 0x01, 0x06, 0x92, 0x84, 0x84, 0x84, 0x0C}) +
         "NSDictionary" + Bytes({0x00, 0x94, 0x84, 0x01, 'i', 0x01, 0x92, 0x84, 0x96, 0x96, 0x1D}) +
         "__kIMMessagePartAttributeName" + Bytes({0x86, 0x92, 0x84, 0x84, 0x84, 0x08}) +
         "NSNumber" + Bytes({0x00, 0x84, 0x84, 0x07}) + "NSValue" +
         Bytes({0x00, 0x94, 0x84, 0x01, 0x2A, 0x84, 0x99, 0x99, 0x00, 0x86, 0x86, 0x86});
}

std::string TextOf(const std::string& archive, bool* ok = nullptr) {
  std::string text;
  const bool read =
      ArchivedStringText(reinterpret_cast<const uint8_t*>(archive.data()), archive.size(), text);
  if (ok != nullptr) *ok = read;
  return read ? text : "<none>";
}

TEST(Typedstream, TheTextOfArchivedAttributedStrings) {
  const std::string longText(300, 'x');
  const std::string unicode =
      "Gr\xC3\xBC\xC3\x9F"
      "e \xF0\x9F\x8C\x8D \xE4\xB8\xAD\xE6\x96\x87";
  const struct {
    std::string archive;
    std::string text;
  } cases[] = {
      {PhoneSample(), "Fesker"},
      {MessageBody("Hello", false), "Hello"},
      {MessageBody("Hello", true), "Hello"},
      // A length of 128 or more is written as 0x81 and two bytes.
      {MessageBody(longText, true), longText},
      {MessageBody(unicode, false), unicode},
      // The attachment placeholder of a message that holds only a picture.
      {MessageBody("\xEF\xBF\xBC", true), "\xEF\xBF\xBC"},
      {MessageBody("", false), ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TextOf(c.archive), c.text);
}

TEST(Typedstream, DamageBehindTheTextKeepsItAndDamageBeforeItLosesIt) {
  const std::string sample = PhoneSample();
  const size_t textEnd = sample.find("Fesker") + 6;
  for (size_t n = 0; n <= sample.size(); ++n) {
    bool ok;
    const std::string text = TextOf(sample.substr(0, n), &ok);
    EXPECT_EQ(ok, n >= textEnd) << n;
    if (ok) {
      EXPECT_EQ(text, "Fesker") << n;
    }
  }
  // A length that reaches beyond the archive; a reference to a string never written.
  std::string longer = sample;
  longer[sample.find("Fesker") - 1] = 0x7F;
  std::string unknown = sample;
  unknown[sample.find("Fesker") - 4] = static_cast<char>(0xA0);
  EXPECT_EQ(TextOf(longer), "<none>");
  EXPECT_EQ(TextOf(unknown), "<none>");
}

TEST(Typedstream, OnlyAttributedStringsGiveAText) {
  Archive plainString;
  plainString.Shared("@");
  plainString.Object({"NSString", "NSObject"});
  plainString.Text("not attributed");
  plainString.End();
  std::string wrongVersion = PhoneSample();
  wrongVersion[0] = 3;
  std::string wrongSignature = PhoneSample();
  wrongSignature[2] = 'S';
  for (const std::string& archive :
       {std::string(), std::string("hello"), plainString.bytes(), wrongVersion, wrongSignature,
        Bytes({0x04, 0x0B}) + "streamtyped" + Bytes({0x81, 0xE8, 0x03, 0x85})}) {
    EXPECT_EQ(TextOf(archive), "<none>");
  }
}

}  // namespace
}  // namespace qm::test
