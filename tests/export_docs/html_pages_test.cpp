// The HTML documents: the templates, the conversation pages and the table pages, each read back
// by html5lib in strict mode, so a page is both valid and shows exactly the record texts.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "platform/status.h"
#include "results/export/conversation_writers.h"
#include "results/export/document_file.h"
#include "results/export/html_text.h"
#include "results/export/table_rows.h"
#include "results/export/template_doc.h"
#include "tests/export_docs/doc_support.h"

namespace qm::test {
namespace {

using nlohmann::json;

std::string SourceTemplate(const std::string& name) {
  return std::string(QM_SOURCE_DIR) + "/template/" + name;
}

const char* const kTemplates[] = {"CallHistory.html", "Notes.html", "contacts.html", "Sms.html",
                                  "WhatsApp.html",    "Index.html", "Print.html"};

TEST(Templates, AreStrictHtml5WithTheirPlaceholdersAndNoOutsideResources) {
  std::vector<std::string> paths;
  for (const char* name : kTemplates)
    paths.push_back(SourceTemplate(name));
  const json pages = ParsePages(paths);
  ASSERT_EQ(pages.size(), std::size(kTemplates));
  for (size_t i = 0; i < pages.size(); ++i) {
    const std::string name = kTemplates[i];
    const json& page = pages[i];
    SCOPED_TRACE(name);
    const std::string bytes = ReadFile(paths[i]);
    const size_t content = bytes.find("{|content|}");
    ASSERT_NE(content, std::string::npos);
    EXPECT_EQ(bytes.find("{|content|}", content + 1), std::string::npos);
    EXPECT_EQ(page["charset"], json::array({"utf-8"}));
    EXPECT_TRUE(page["has_print_media"].get<bool>());
    EXPECT_EQ(page["external"], json::array());
    if (name == "Print.html") {
      ASSERT_EQ(page["scripts"].size(), 1u);
      EXPECT_NE(page["scripts"][0].get<std::string>().find("function Init("), std::string::npos);
      continue;
    }
    EXPECT_EQ(page["scripts"], json::array());
    EXPECT_NE(bytes.substr(0, content).find("{|title|}"), std::string::npos);
    // Every document says the time zone of its dates once, in its header.
    EXPECT_EQ(page["zone"], json::array({"Time zone of all dates: {|timezone|}"}));
    const bool conversation = name == "Sms.html" || name == "WhatsApp.html";
    EXPECT_EQ(bytes.substr(0, content).find("{|person|}") != std::string::npos, conversation);
    if (conversation) {
      for (const char* cls : {".date", ".send_msg", ".recv_msg", ".del_send_msg", ".del_recv_msg"})
        EXPECT_NE(bytes.find(cls), std::string::npos) << cls;
    }
  }
  EXPECT_EQ(pages[0]["head_cells"],
            json::array({"Name", "Phone Number", "Date", "Type", "Duration"}));
  EXPECT_EQ(pages[1]["head_cells"], json::array({"Title", "Folder", "Date", "Notes"}));
  EXPECT_EQ(pages[2]["head_cells"], json::array({"Name", "Phone Number", "Email", "Address", "URL",
                                                 "Social Profile", "Company"}));
}

TEST(Templates, AreInstalledBesideTheProgram) {
  for (const char* name : kTemplates) {
    const std::string installed = std::string(QM_RUNTIME_DIR) + "/template/" + name;
    ASSERT_TRUE(std::filesystem::exists(installed)) << installed;
    EXPECT_EQ(ReadFile(installed), ReadFile(SourceTemplate(name))) << name;
  }
}

TEST(LoadTemplate, CutsAtTheFirstContentAndFillsEveryTitleEscaped) {
  const std::string dir = TestFolder("load_template");
  WriteFile(dir + "/t.html",
            "<title>{|title|}</title><h1>{|title|}</h1>{|content|}<p>{|title|}"
            "{|content|}</p>");
  TemplateDoc doc;
  ASSERT_EQ(LoadTemplate(dir + "/t.html", u"iPhone's <Dev> & {|title|}", doc), kOk);
  const std::string title = "iPhone&#39;s &lt;Dev&gt; &amp; {|title|}";
  EXPECT_EQ(doc.header, "<title>" + title + "</title><h1>" + title + "</h1>");
  EXPECT_EQ(doc.tail, "<p>{|title|}{|content|}</p>");  // the tail is left as it is

  // The zone: as given, or this computer's (the tests run in UTC).
  WriteFile(dir + "/zone.html", "<p>{|timezone|}</p><i>{|timezone|}</i>{|content|}");
  ASSERT_EQ(LoadTemplate(dir + "/zone.html", u"t", doc, "UTC+08:00"), kOk);
  EXPECT_EQ(doc.header, "<p>UTC+08:00</p><i>UTC+08:00</i>");
  ASSERT_EQ(LoadTemplate(dir + "/zone.html", u"t", doc), kOk);
  EXPECT_EQ(doc.header, "<p>UTC+00:00</p><i>UTC+00:00</i>");

  WriteFile(dir + "/none.html", "<p>{|title|}</p>");
  TemplateDoc untouched{"h", "t"};
  EXPECT_EQ(LoadTemplate(dir + "/none.html", u"x", untouched), kInvalidInput);
  EXPECT_EQ(LoadTemplate(dir + "/missing.html", u"x", untouched), ENOENT);
  EXPECT_EQ(untouched.header, "h");
  EXPECT_EQ(untouched.tail, "t");
}

TEST(FillPerson, ReplacesEveryPersonWithEscapedNameAndPhone) {
  EXPECT_EQ(FillPerson("<p>{|person|}</p><b>{|person|}</b>", u"Tom & \"Jerry\"", u"<+1 555>"),
            "<p>Name: Tom &amp; &quot;Jerry&quot;, Phone: &lt;+1 555&gt;</p>"
            "<b>Name: Tom &amp; &quot;Jerry&quot;, Phone: &lt;+1 555&gt;</b>");
}

TEST(HtmlEscape, KeepsTextAndShowsWhatMayNotStandInAPage) {
  struct Case {
    std::u16string in;
    std::string plain, breaks;
  } cases[] = {
      {u"a<b>&\"'", "a&lt;b&gt;&amp;&quot;&#39;", "a&lt;b&gt;&amp;&quot;&#39;"},
      {u"one\ntwo\r\nthree\rfour", "one\ntwo\r\nthree\rfour", "one<br />two<br />three<br />four"},
      {u"\u00e9\u4e2d\U0001F600", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80",
       "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"},
      {std::u16string(u"x\x01y\x7Fz"), "x\xE2\x90\x81y\xE2\x90\xA1z",
       "x\xE2\x90\x81y\xE2\x90\xA1z"},
      {std::u16string(1, char16_t(0xD800)) + u"a",
       "\xEF\xBF\xBD"
       "a",
       "\xEF\xBF\xBD"
       "a"},
      {u"\t", "\t", "\t"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HtmlEscape(c.in), c.plain);
    EXPECT_EQ(HtmlEscapeKeepBreaks(c.in), c.breaks);
  }
}

struct Report {
  int percent, code;
  std::u16string path;
};

int Record(void* user, int percent, int code, const std::u16string& path) {
  static_cast<std::vector<Report>*>(user)->push_back({percent, code, path});
  return 0;
}

int StopAtSecond(void* user, int percent, int code, const std::u16string& path) {
  auto* reports = static_cast<std::vector<Report>*>(user);
  reports->push_back({percent, code, path});
  return reports->size() == 2 ? 2 : 0;
}

SmsMessage Sms(uint32_t deleted, uint32_t fromMe, const char* date, const char* name,
               const char* phone, const std::string& text) {
  SmsMessage m;
  m.deleted = deleted;
  m.isFromMe = fromMe;
  m.date = U(date);
  m.contactName = U(name);
  m.address = U(phone);
  m.text = U(text);
  return m;
}

std::vector<SmsMessage> Conversation() {
  return {
      Sms(0, 0, "2016-05-04 09:00:00", "Alice", "+15551234567", "Hi <b>there</b> & \"you\""),
      Sms(0, 1, "2016-05-04 09:01:00", "Alice", "+15551234567", "line one\nline two"),
      Sms(1, 1, "2016-05-04 09:02:00", "Alice", "+15551234567", "deleted by me"),
      Sms(1, 0, "2016-05-04 09:03:00", "Unknown", "+15550000000", "deleted, from someone"),
      Sms(0, 0, "2016-05-04 09:04:00", "", "mail@example.com", "<script>alert('x')</script>"),
  };
}

json ExpectedSmsBlocks() {
  return json::array({
      {"date", "Date: 2016-05-04 09:00:00 Alice:"},
      {"recv_msg", "Hi <b>there</b> & \"you\""},
      {"date", "Date: 2016-05-04 09:01:00 Me:"},
      {"send_msg", "line one\nline two"},
      {"date", "Date: 2016-05-04 09:02:00 Me:"},
      {"del_send_msg", "deleted by me"},
      {"date", "Date: 2016-05-04 09:03:00 +15550000000:"},
      {"del_recv_msg", "deleted, from someone"},
      {"date", "Date: 2016-05-04 09:04:00 mail@example.com:"},
      {"recv_msg", "<script>alert('x')</script>"},
  });
}

TEST(ConversationPage, ShowsEveryMessageAsTextWithItsStyleAndReportsProgress) {
  const std::string dir = TestFolder("sms_page");
  TemplateDoc doc;
  ASSERT_EQ(LoadTemplate(SourceTemplate("Sms.html"), u"iPhone's Messages of Dan's <iPhone>", doc),
            kOk);
  const std::string header = FillPerson(doc.header, u"Alice & Bob", u"+15551234567");
  const std::string path = dir + "/Alice(+15551234567).html";
  std::vector<Report> reports;
  ASSERT_EQ(WriteSmsHtml(path, header, doc.tail, Conversation(), Record, &reports), kOk);

  const json page = ParsePages({path})[0];
  EXPECT_EQ(page["title"], "iPhone's Messages of Dan's <iPhone>");
  EXPECT_EQ(page["heading"], "iPhone's Messages of Dan's <iPhone>");
  EXPECT_EQ(page["person"], json::array({"Name: Alice & Bob, Phone: +15551234567"}));
  EXPECT_EQ(page["divs"], ExpectedSmsBlocks());
  EXPECT_EQ(page["scripts"], json::array());  // the message's <script> stayed text

  std::vector<int> percents;
  for (const Report& r : reports) {
    percents.push_back(r.percent);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.path, U(path));
  }
  EXPECT_EQ(percents, (std::vector<int>{20, 40, 60, 80, 100}));
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);  // no temporary
}

TEST(ConversationPage, WhatsAppBlocksUseSenderNameAndId) {
  const std::string dir = TestFolder("wa_page");
  TemplateDoc doc;
  ASSERT_EQ(LoadTemplate(SourceTemplate("WhatsApp.html"), u"iPhone's WhatsApp Messages of D", doc),
            kOk);
  std::vector<WaMessage> chat(3);
  chat[0].senderName = u"Me";
  chat[0].isFromMe = 1;
  chat[0].date = u"2017-01-01 10:00:00";
  chat[0].text = u"a, b & c";
  chat[1].senderName = u"Unknown";
  chat[1].senderId = u"4915123456789";
  chat[1].date = u"2017-01-01 10:01:00";
  chat[1].text = u"</div><div class=\"send_msg\">forged";
  chat[2].senderName = u"Group <Friends>";
  chat[2].senderId = u"4915100000000";
  chat[2].deleted = 1;
  chat[2].date = u"2017-01-01 10:02:00";
  chat[2].text = u"gone";
  const std::string path = dir + "/chat.html";
  ASSERT_EQ(WriteWhatsAppHtml(path, FillPerson(doc.header, u"Group <Friends>", u"4915100000000"),
                              doc.tail, chat, nullptr, nullptr),
            kOk);
  const json page = ParsePages({path})[0];
  EXPECT_EQ(page["divs"], json::array({
                              {"date", "Date: 2017-01-01 10:00:00 Me:"},
                              {"send_msg", "a, b & c"},
                              {"date", "Date: 2017-01-01 10:01:00 4915123456789:"},
                              {"recv_msg", "</div><div class=\"send_msg\">forged"},
                              {"date", "Date: 2017-01-01 10:02:00 Group <Friends>:"},
                              {"del_recv_msg", "gone"},
                          }));
}

TEST(ConversationPage, AttachmentsShowInTheirMessagesBlocks) {
  const std::string dir = TestFolder("sms_attachments");
  std::vector<SmsMessage> messages = {
      Sms(0, 0, "2016-05-04 09:00:00", "Alice", "+1555", "look"),
      Sms(0, 1, "2016-05-04 09:01:00", "Alice", "+1555", ""),
      Sms(1, 0, "2016-05-04 09:02:00", "Alice", "+1555", "gone"),
      Sms(0, 0, "2016-05-04 09:03:00", "Alice", "+1555", "plain"),
  };
  const ShownAttachments attachments = {
      {u"IMG 1#.jpg", "Attachments/IMG 1#.jpg", true},
      {u"talk <1>.m4a", "Attachments/talk <1>.m4a", false},
      {u"old.jpg", "", false},
  };
  const std::string path = dir + "/a.html";
  ASSERT_EQ(WriteSmsHtml(path, "<!DOCTYPE html><title>t</title>", "", messages, nullptr, nullptr,
                         attachments),
            kOk);
  const json page = ParsePages({path})[0];
  EXPECT_EQ(page["divs"], json::array({
                              {"date", "Date: 2016-05-04 09:00:00 Alice:"},
                              {"recv_msg", "look"},
                              {"attachment picture", ""},
                              {"date", "Date: 2016-05-04 09:01:00 Me:"},
                              {"send_msg", "talk <1>.m4a"},
                              {"attachment file", "talk <1>.m4a"},
                              {"date", "Date: 2016-05-04 09:02:00 Alice:"},
                              {"del_recv_msg", "Attachment not in the backup: old.jpggone"},
                              {"attachment missing", "Attachment not in the backup: old.jpg"},
                              {"date", "Date: 2016-05-04 09:03:00 Alice:"},
                              {"recv_msg", "plain"},
                          }));
  // Links relative to the page, every byte a URL may not hold percent-encoded.
  EXPECT_EQ(page["external"],
            json::array({"Attachments/IMG%201%23.jpg", "Attachments/IMG%201%23.jpg",
                         "Attachments/talk%20%3C1%3E.m4a"}));
  EXPECT_EQ(ReadFile(path).find("<img src=\"Attachments/IMG%201%23.jpg\" alt=\"IMG 1#.jpg\">") !=
                std::string::npos,
            true);
}

TEST(UrlPath, EncodesEveryByteOutsideThePathAlphabet) {
  const std::pair<std::string, std::string> cases[] = {
      {"Attachments/IMG_0001.JPG", "Attachments/IMG_0001.JPG"},
      {"a b/c#d?e%f", "a%20b/c%23d%3Fe%25f"},
      {"\"'<>&", "%22%27%3C%3E%26"},
      {"Zo\xC3\xAB~-_.", "Zo%C3%AB~-_."},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(UrlPath(in), out) << in;
}

TEST(ConversationPage, AStopStillWritesThePageWithWhatItHas) {
  const std::string dir = TestFolder("sms_stop");
  TemplateDoc doc;
  ASSERT_EQ(LoadTemplate(SourceTemplate("Sms.html"), u"t", doc), kOk);
  const std::string path = dir + "/stopped.html";
  std::vector<Report> reports;
  EXPECT_EQ(WriteSmsHtml(path, doc.header, doc.tail, Conversation(), StopAtSecond, &reports), 2);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1].percent, 40);
  const json page = ParsePages({path})[0];
  json two = ExpectedSmsBlocks();
  two.erase(two.begin() + 4, two.end());
  EXPECT_EQ(page["divs"], two);
}

TEST(ConversationPage, AnEmptyConversationIsHeaderAndTailWithoutReport) {
  const std::string dir = TestFolder("sms_empty");
  std::vector<Report> reports;
  ASSERT_EQ(WriteSmsHtml(dir + "/e.html", "<h>", "</t>", {}, Record, &reports), kOk);
  EXPECT_EQ(ReadFile(dir + "/e.html"), "<h></t>");
  EXPECT_TRUE(reports.empty());
}

TEST(ConversationPage, APageThatCannotBeCreatedReportsHundredWithTheError) {
  const std::string path = TestFolder("sms_fail") + "/no/such/folder/x.html";
  std::vector<Report> reports;
  EXPECT_EQ(WriteSmsHtml(path, "h", "t", Conversation(), Record, &reports), ENOENT);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].percent, 100);
  EXPECT_EQ(reports[0].code, ENOENT);
  EXPECT_EQ(reports[0].path, U(path));
}

TEST(DurationText, HoursMinutesSeconds) {
  const std::pair<int64_t, const char16_t*> cases[] = {
      {0, u"0 Sec"},           {59, u"59 Sec"},          {60, u"1 Min 0 Sec"},
      {75, u"1 Min 15 Sec"},   {3599, u"59 Min 59 Sec"}, {3600, u"1 Hour 0 Min"},
      {3700, u"1 Hour 1 Min"}, {90061, u"25 Hour 1 Min"}};
  for (const auto& [seconds, text] : cases)
    EXPECT_EQ(DurationText(seconds), text) << seconds;
}

// The three table documents, built as the recover run builds them and read back cell by cell.
TEST(TablePages, CallsNotesAndContactsReadBackCellByCell) {
  const std::string dir = TestFolder("tables");
  auto call = [](const char* name, const char* number, uint32_t incoming, uint32_t seconds) {
    CallEntry c;
    c.contactName = U(name);
    c.address = U(number);
    c.date = u"2015-03-02 11:12:13";
    c.isIncoming = incoming;
    c.duration = seconds;
    return c;
  };
  std::string calls;
  CallEntry deletedCall = call("Bob & Co", "+442071234567", 1, 75);
  deletedCall.deleted = 1;
  for (const CallEntry& c : {call("Alice", "+15551234567", 1, 0), call("", "911", 0, 0),
                             deletedCall, call("<i>Eve</i>", "+15550000000", 0, 3700)})
    calls += CallRow(c);

  NoteEntry note;
  note.title = u"Shopping <list>";
  note.date = u"2014-01-01 00:00:00";
  note.body = u"milk\neggs & bread";
  // A locked note of the Notes app's store, thrown away from its folder: its folder says so and
  // its text is not there to show.
  NoteEntry locked;
  locked.title = u"Bank PINs";
  locked.date = u"2024-01-02 03:04:05";
  locked.folder = u"Work";
  locked.locked = 1;
  locked.recentlyDeleted = 1;
  ContactEntry person;
  person.name = u"O'Brien \"Pat\"";
  person.phones = u"+15551234567\n+15557654321\n+442071234567";
  person.email = u"pat@example.com";
  person.postalAddress = u"1 Main St\nSpringfield";
  person.homePage = u"http://example.com/?a=1&b=2";
  person.socialProfile = u"@pat";
  person.company = u"<ACME>";
  person.deleted = 1;

  struct Doc {
    const char* name;
    std::string rows;
  } docs[] = {{"CallHistory.html", calls},
              {"Notes.html", NoteRow(note) + NoteRow(locked)},
              {"contacts.html", ContactRow(person)}};
  std::vector<std::string> paths;
  for (const Doc& d : docs) {
    TemplateDoc doc;
    ASSERT_EQ(LoadTemplate(SourceTemplate(d.name), u"iPhone's Table of <Dev>", doc), kOk);
    paths.push_back(dir + "/" + d.name);
    ASSERT_EQ(WriteDocument(paths.back(), doc.header + d.rows + doc.tail), kOk);
  }
  const json pages = ParsePages(paths);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0]["rows"],
            json::array({
                {"Alice", "+15551234567", "2015-03-02 11:12:13", "Incoming", "Missed"},
                {"", "911", "2015-03-02 11:12:13", "Outgoing", "Canceled"},
                {"Bob & Co", "+442071234567", "2015-03-02 11:12:13", "Incoming", "1 Min 15 Sec"},
                {"<i>Eve</i>", "+15550000000", "2015-03-02 11:12:13", "Outgoing", "1 Hour 1 Min"},
            }));
  // A deleted record's row is marked as deleted messages are; the others are plain.
  EXPECT_EQ(pages[0]["row_classes"], json::array({"", "", "deleted", ""}));
  EXPECT_EQ(pages[1]["row_classes"], json::array({"", ""}));
  EXPECT_EQ(pages[2]["row_classes"], json::array({"deleted"}));
  for (const char* name : {"CallHistory.html", "Notes.html", "contacts.html"})
    EXPECT_NE(ReadFile(SourceTemplate(name)).find("tr.deleted"), std::string::npos) << name;
  EXPECT_EQ(
      pages[1]["rows"],
      json::array({{"Shopping <list>", "", "2014-01-01 00:00:00", "milk\neggs & bread"},
                   {"Bank PINs", "Work\nRecently Deleted", "2024-01-02 03:04:05", "Locked"}}));
  EXPECT_EQ(pages[2]["rows"],
            json::array(
                {{"O'Brien \"Pat\"", "+15551234567\n+15557654321\n+442071234567", "pat@example.com",
                  "1 Main St\nSpringfield", "http://example.com/?a=1&b=2", "@pat", "<ACME>"}}));
  EXPECT_EQ(ContactRow(person).find("\t<tr class=\"deleted\"><td>"), 0u);
  person.deleted = 0;
  EXPECT_EQ(ContactRow(person).find("\t<tr><td>"), 0u);
  EXPECT_EQ(ContactRow(person).substr(ContactRow(person).size() - 7), "</tr>\r\n");
}

TEST(WriteDocument, ReplacesAFileWholeAndFailsCleanly) {
  const std::string dir = TestFolder("document");
  const std::string path = dir + "/doc.html";
  WriteFile(path, std::string(10000, 'x'));
  ASSERT_EQ(WriteDocument(path, "short"), kOk);
  EXPECT_EQ(ReadFile(path), "short");
  EXPECT_EQ(WriteDocument(dir + "/missing/doc.html", "x"), ENOENT);
  // A name at the file system's length limit still gets written.
  const std::string longName = dir + "/" + std::string(250, 'n') + ".html";
  EXPECT_EQ(WriteDocument(longName, "long"), kOk);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2);
}

}  // namespace
}  // namespace qm::test

namespace qm::test {
namespace {

// Every template, and pages written from hostile records, load in headless Chromium without a
// console error, an exception or a failed request; the print page's Init answers.
TEST(Rendering, PagesLoadInChromiumWithoutConsoleErrors) {
  const std::string dir = TestFolder("rendering");
  std::vector<std::string> pages;
  for (const char* name : kTemplates)
    pages.push_back(SourceTemplate(name));
  TemplateDoc sms;
  ASSERT_EQ(LoadTemplate(SourceTemplate("Sms.html"), u"<script>alert(1)</script>", sms), kOk);
  pages.push_back(dir + "/sms.html");
  ASSERT_EQ(
      WriteSmsHtml(pages.back(), FillPerson(sms.header, u"<img src=x onerror=alert(1)>", u"1"),
                   sms.tail, Conversation(), nullptr, nullptr),
      kOk);
  TemplateDoc contacts;
  ASSERT_EQ(LoadTemplate(SourceTemplate("contacts.html"), u"t", contacts), kOk);
  ContactEntry c;
  c.name = u"<script>console.error('x')</script>";
  c.phones = u"1\n2\n3";
  c.homePage = u"<img src=\"missing.png\">";
  pages.push_back(dir + "/contacts.html");
  ASSERT_EQ(WriteDocument(pages.back(), contacts.header + ContactRow(c) + contacts.tail), kOk);

  std::string out;
  const int rc = RunPython("render_check.py", pages, out);
  if (rc == 77) GTEST_SKIP() << "Chromium is not installed";
  ASSERT_EQ(rc, 0);
  const json results = json::parse(out);
  ASSERT_EQ(results.size(), pages.size());
  for (const json& r : results) {
    EXPECT_EQ(r["problems"], json::array()) << r["path"];
    if (r["path"].get<std::string>().ends_with("Print.html")) {
      EXPECT_EQ(r["init"], true);
    }
  }
}

}  // namespace
}  // namespace qm::test
