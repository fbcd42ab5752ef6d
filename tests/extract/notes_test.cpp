// The notes extraction: HTML to text, and body rows joined with title rows.
#include <gtest/gtest.h>

#include "platform/status.h"
#include "platform/utf.h"
#include "sqlite_reader/extract/notes_extract.h"
#include "tests/extract/fixtures.h"

namespace qm::test {
namespace {

TEST(Notes, HtmlToText) {
  const struct {
    const char16_t* html;
    const char16_t* text;
  } cases[] = {
      // The ampersand entity is replaced last: nothing is replaced twice.
      {u"&amp;lt;", u"&lt;"},
      {u"a&#39;b&quot;c&lt;d&gt;e&nbsp;f&amp;g", u"a'b\"c<d>e f&g"},
      {u"<div>x</div><br><p>y</p>", u"\nx\n<p>y</p>"},
      {u"&lt;div&gt;", u"\n"},
      {u"plain", u"plain"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NoteHtmlToText(c.html), c.text) << Utf16ToUtf8(c.html);
}

std::string NotesDb() {
  TestDb db("notes.sqlite");
  db.exec(CreateStatement("decoder_layouts.sql", "ZNOTE"));
  db.exec(CreateStatement("decoder_layouts.sql", "ZNOTEBODY"));
  db.exec(
      "INSERT INTO ZNOTE(Z_PK, ZINTEGERID, ZMODIFICATIONDATE, ZTITLE) VALUES "
      "(1, 1, 1000000000, 'Groceries'), (2, 2, 1000000100, 'Body deleted'), "
      "(3, 3, 1000000200, 'Only a title'), (4, 4, 1000000300, NULL)");
  db.exec(
      "INSERT INTO ZNOTEBODY(Z_PK, ZOWNER, ZCONTENT) VALUES "
      "(1, 1, '<div>milk &amp;lt; eggs</div>'), (2, 2, 'this body is wiped'), "
      "(3, 9, 'a body without a title row'), (4, 4, NULL)");
  // The body row leaves nothing behind, so the note has only its title row.
  db.exec("PRAGMA secure_delete=ON");
  db.exec("DELETE FROM ZNOTEBODY WHERE Z_PK = 2");
  db.close();
  return db.path();
}

TEST(Notes, EndToEnd) {
  std::vector<NoteEntry> notes(2);  // replaced
  ASSERT_EQ(extractNotes(NotesDb(), notes), kOk);
  EXPECT_EQ(ShowAll(notes), (std::vector<std::string>{
                                // a joined note keeps the title row's date
                                "0|1|2001-09-09 01:46:40|Groceries|\nmilk &lt; eggs",
                                "0|9|||a body without a title row",
                                "0|2|2001-09-09 01:48:20|Body deleted|",
                                "0|3|2001-09-09 01:50:00|Only a title|",
                            }));
}

TEST(Notes, MissingDatabase) {
  std::vector<NoteEntry> notes(1);
  EXPECT_EQ(extractNotes(TempDir() + "/no_notes.sqlite", notes), kInvalidInput);
  EXPECT_TRUE(notes.empty());
}

}  // namespace
}  // namespace qm::test
