// The scan document's records are written by our own writer; the JSON library's writing of the
// same members is the answer: the same bytes for every kind of text and number.
#include "cli/record_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/utf.h"

namespace qm {
namespace {

using nlohmann::json;

std::string LibraryText(const json& j) {
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

TEST(RecordJson, TextsAreWrittenAsTheJsonLibraryWritesThem) {
  const std::u16string texts[] = {
      u"",
      u"plain",
      u"quote \" backslash \\ slash /",
      u"\b\f\n\r\t end",
      std::u16string(u"\x01\x1f\x7f nul:") + char16_t(0) + u".",
      u"Grüße, 日本, emoji \U0001F600",
      u"lone \xD800 high and \xDC00 low surrogates",
  };
  for (const std::u16string& text : texts) {
    std::string ours;
    AppendJsonString(ours, Utf16ToUtf8(text));
    EXPECT_EQ(ours, LibraryText(json(Utf16ToUtf8(text)))) << Utf16ToUtf8(text);
  }
}

TEST(RecordJson, RecordsHaveTheLibrarysMemberOrderAndNumbers) {
  const std::u16string date = u"2021-03-04 12:34:56", text = u"line\nnext \"quoted\"";
  const RecordJson record{{"rowId", uint32_t{4294967295u}},
                          {"sessionId", int32_t{-1}},
                          {"date", date},
                          {"text", text},
                          {"deleted", uint32_t{0}},
                          {"path", std::string("a/b.jpg")},
                          {"Zeta", int64_t{-9007199254740993}},
                          {"completed", true},
                          {"allDay", false}};
  std::string ours;
  record.AppendTo(ours);
  const json library = {
      {"rowId", uint32_t{4294967295u}},     {"sessionId", int32_t{-1}}, {"date", Utf16ToUtf8(date)},
      {"text", Utf16ToUtf8(text)},          {"deleted", uint32_t{0}},   {"path", "a/b.jpg"},
      {"Zeta", int64_t{-9007199254740993}}, {"completed", true},        {"allDay", false}};
  EXPECT_EQ(ours, LibraryText(library));
  std::string empty;
  RecordJson{}.AppendTo(empty);
  EXPECT_EQ(empty, LibraryText(json::object()));
}

}  // namespace
}  // namespace qm
