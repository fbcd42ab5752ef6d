// The pieces the readable side of an export is made of: time zones and ISO dates under real zone
// rules, spreadsheet tables read back by Python's csv module, and the checksum file checked by
// sha256sum itself.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <ctime>
#include <optional>

#include "platform/files.h"
#include "results/export/csv_table.h"
#include "results/export/export_manifest.h"
#include "results/export/readable_tables.h"
#include "results/export/time_text.h"
#include "tests/export_docs/doc_support.h"

namespace qm::test {
namespace {

using nlohmann::json;

// TZ set for the lifetime of the object.
class ScopedEnv {
 public:
  // Remembers the earlier value only when the variable is set, so the destructor can tell "was
  // unset" apart from "was set". tzset() makes the C library's local-time functions read the new
  // TZ at once rather than at some later call.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = ::getenv(name)) old_ = old;
    ::setenv(name, value, 1);
    ::tzset();
  }
  // Puts back the earlier value, or removes the variable if it had none. tzset() runs again so
  // later tests see the original zone and not the last one a test chose.
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
    ::tzset();
  }

 private:
  // Only the pointer is kept, so the caller's string must outlive the object; every use shown
  // passes a string literal.
  const char* name_;
  // Empty when the variable did not exist before construction.
  std::optional<std::string> old_;
};

TEST(TimeText, ZonesAndDatesWithTheirOffsets) {
  // The argument is seconds east of UTC. The sign comes first, then whole hours and the remaining
  // minutes: -(3 * 3600 + 1800) = -12600 s gives "-03:30", and 5 * 3600 + 45 * 60 gives "+05:45".
  EXPECT_EQ(UtcOffsetText(0), "UTC+00:00");
  EXPECT_EQ(UtcOffsetText(8 * 3600), "UTC+08:00");
  EXPECT_EQ(UtcOffsetText(-(3 * 3600 + 1800)), "UTC-03:30");
  EXPECT_EQ(UtcOffsetText(5 * 3600 + 45 * 60), "UTC+05:45");

  const std::time_t summer2016 = 1467374400;  // 2016-07-01 12:00:00 UTC
  const struct {
    const char* tz;
    std::string zone;
    std::string winter, summer;  // 2016-01-04 09:00:00 and 2016-07-04 09:00:00 local
  } cases[] = {
      {"UTC", "UTC+00:00", "2016-01-04T09:00:00+00:00", "2016-07-04T09:00:00+00:00"},
      {"Asia/Shanghai", "UTC+08:00", "2016-01-04T09:00:00+08:00", "2016-07-04T09:00:00+08:00"},
      {"Asia/Kathmandu", "UTC+05:45", "2016-01-04T09:00:00+05:45", "2016-07-04T09:00:00+05:45"},
      {"Europe/Berlin", "UTC+01:00 (UTC+02:00 in daylight saving time)",
       "2016-01-04T09:00:00+01:00", "2016-07-04T09:00:00+02:00"},
      {"America/St_Johns", "UTC-03:30 (UTC-02:30 in daylight saving time)",
       "2016-01-04T09:00:00-03:30", "2016-07-04T09:00:00-02:30"},
      {"Australia/Sydney", "UTC+10:00 (UTC+11:00 in daylight saving time)",
       "2016-01-04T09:00:00+11:00", "2016-07-04T09:00:00+10:00"},
  };
  // The ScopedEnv lives inside the loop, so each zone is set and then undone before the next one.
  // Streaming c.tz names the zone that failed.
  for (const auto& c : cases) {
    ScopedEnv tz("TZ", c.tz);
    // Every case asks about the same July instant, but the expected text always lists the standard
    // offset first. Berlin is in daylight saving time in July and Sydney is not, yet both read the
    // same way, so the zone text does not depend on whether the instant itself falls in daylight
    // saving time.
    EXPECT_EQ(LocalZoneText(summer2016), c.zone) << c.tz;
    // The same wall-clock time in January and July gets the offset that the zone rules give for
    // that date. Sydney shows +11:00 in January and +10:00 in July, the reverse of Berlin.
    EXPECT_EQ(IsoLocalDate(u"2016-01-04 09:00:00"), c.winter) << c.tz;
    EXPECT_EQ(IsoLocalDate(u"2016-07-04 09:00:00"), c.summer) << c.tz;
  }
  // The rest of the test runs under UTC, so every offset below is +00:00.
  ScopedEnv tz("TZ", "UTC");
  // These are rejected: an empty string, a date with no time, a non-digit in the seconds, slashes,
  // and a trailing space. Only the whole "YYYY-MM-DD HH:MM:SS" form is accepted, and anything else
  // gives an empty string rather than a partial date.
  for (const char16_t* notADate : {u"", u"2016-01-04", u"2016-01-04 09:00:0x",
                                   u"2016/01/04 09:00:00", u"2016-01-04 09:00:00 "})
    EXPECT_EQ(IsoLocalDate(notADate), "");
  // Unlike IsoLocalDate, this takes a time_t. Zero is the epoch.
  EXPECT_EQ(IsoLocalTime(0), "1970-01-01T00:00:00+00:00");
  // The same instant with a space in place of the T and no offset.
  EXPECT_EQ(LocalDateText(0), "1970-01-01 00:00:00");
}

TEST(CsvTable, FieldsReadBackAsWrittenAndNoneRunsAsAFormula) {
  const struct {
    std::string text, field, readBack;
  } cases[] = {
      {"plain", "plain", "plain"},
      {"a,b", "\"a,b\"", "a,b"},
      {"say \"hi\"", "\"say \"\"hi\"\"\"", "say \"hi\""},
      {"two\nlines", "\"two\nlines\"", "two\nlines"},
      {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\"", "'=HYPERLINK(\"x\")"},
      {"+15551234567", "'+15551234567", "'+15551234567"},
      {"-1", "'-1", "'-1"},
      {"@SUM(A1)", "'@SUM(A1)", "'@SUM(A1)"},
      {"\tx", "'\tx", "'\tx"},
      {"a=b", "a=b", "a=b"},
      {"", "", ""},
      {"Zo\xC3\xAB \xF0\x9F\xA7\x97", "Zo\xC3\xAB \xF0\x9F\xA7\x97", "Zo\xC3\xAB \xF0\x9F\xA7\x97"},
  };
  // Two columns, so each record tests quoting in the first field while the second stays plain.
  CsvTable table({"Text", "Other"});
  for (const auto& c : cases) {
    // Fields holding a comma, a double quote or a line feed are wrapped in quotes, with inner
    // quotes doubled. A field whose first character is =, +, -, @ or a tab gets a leading
    // apostrophe. That rule looks only at the first character, so "a=b" is left alone. The
    // HYPERLINK case shows the apostrophe is added first and the result is then quoted because it
    // contains quotes.
    EXPECT_EQ(CsvField(c.text), c.field) << c.text;
    table.Add({c.text, "x"});
  }
  // records() counts only data rows; the header is not included.
  EXPECT_EQ(table.records(), std::size(cases));
  const std::string path = TestFolder("csv_table") + "/t.csv";
  WriteFile(path, table.bytes());
  // The bytes open with the UTF-8 byte order mark and the header, and lines end in CRLF.
  EXPECT_TRUE(table.bytes().starts_with("\xEF\xBB\xBFText,Other\r\n"));
  const json read = ReadCsv(path);
  EXPECT_TRUE(read["bom"].get<bool>());
  // One header row plus one row per case. This count shows that the quoted line feed did not split
  // a record.
  ASSERT_EQ(read["rows"].size(), std::size(cases) + 1);
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(read["rows"][i + 1], json::array({cases[i].readBack, "x"})) << cases[i].text;
}

TEST(ReadableTables, RecordsAsTheDocumentsShowThem) {
  // Asia/Shanghai has a fixed +08:00 offset, so every expected date carries +08:00.
  ScopedEnv tz("TZ", "Asia/Shanghai");
  CsvTable calls = CallsTable();
  // One CallEntry is reused. The second record keeps the name, number and date and changes only
  // the deleted flag, the duration and the direction.
  CallEntry call;
  call.contactName = u"Alice";
  call.address = u"+15551234567";
  call.date = u"2016-05-04 09:00:00";
  call.isIncoming = 1;
  // The default duration is zero; for this incoming call the table shows "Missed" and 0 seconds.
  AddCall(calls, call);
  call.deleted = 1;
  call.duration = 75;
  call.isIncoming = 0;
  // 75 seconds: 75 / 60 = 1 minute, and 75 % 60 = 15 seconds, which gives "1 Min 15 Sec".
  AddCall(calls, call);
  CsvTable messages = MessagesTable();
  // sms[1] keeps its default name and date, and its row is expected to show an empty Date. The
  // expected Name is empty for both rows, even though sms[0] has a contact name.
  std::vector<SmsMessage> sms(2);
  sms[0].contactName = u"Unknown";
  sms[0].address = u"612";
  sms[0].date = u"2016-05-04 09:00:00";
  sms[0].text = u"=1+1";
  sms[1].isFromMe = 1;
  sms[1].deleted = 1;
  sms[1].address = u"612";
  // The last argument has one attachment entry per message, in order. The first message has none.
  // The second has one whose relative path is joined under the folder name, which gives
  // "Unknown-20160504/Attachments/IMG.jpg".
  AddMessages(messages, u"Unknown(612)", "Unknown-20160504", sms,
              {{}, {u"IMG.jpg", "Attachments/IMG.jpg", true}});
  const std::string dir = TestFolder("readable");
  WriteFile(dir + "/calls.csv", calls.bytes());
  WriteFile(dir + "/messages.csv", messages.bytes());
  // The phone number starts with +, so it reads back with the apostrophe guard. The same happens
  // to the message text "=1+1" below.
  EXPECT_EQ(ReadCsv(dir + "/calls.csv")["rows"], json::parse(R"json([
      ["Name", "Phone number", "Date", "Type", "Duration", "Duration in seconds", "Deleted"],
      ["Alice", "'+15551234567", "2016-05-04T09:00:00+08:00", "Incoming", "Missed", "0", "No"],
      ["Alice", "'+15551234567", "2016-05-04T09:00:00+08:00", "Outgoing", "1 Min 15 Sec", "75",
       "Yes"]])json"));
  EXPECT_EQ(ReadCsv(dir + "/messages.csv")["rows"], json::parse(R"json([
      ["Conversation", "Date", "Direction", "Name", "Phone or address", "Text", "Attachment",
       "Deleted"],
      ["Unknown(612)", "2016-05-04T09:00:00+08:00", "Received", "", "612", "'=1+1", "", "No"],
      ["Unknown(612)", "", "Sent", "", "612", "", "Unknown-20160504/Attachments/IMG.jpg",
       "Yes"]])json"));
}

// sha256sum checks the check file, names with spaces, quotes, a backslash and a line feed
// included; a changed byte is found.
TEST(ExportManifest, Sha256sumVerifiesTheCheckFile) {
  const std::string dir = TestFolder("checksums");
  // The names include a space in a subfolder, both kinds of quote, a backslash and a line feed.
  // The last name, "empty", is written with no bytes.
  const std::vector<std::string> names = {"Camera Roll/IMG 0001.JPG", "a'b\"c.txt", "back\\slash",
                                          "line\nfeed", "empty"};
  std::vector<ExportedFile> files;
  // The subfolder has to exist before "Camera Roll/IMG 0001.JPG" can be written.
  ASSERT_EQ(MakeDirectories(dir + "/Camera Roll"), 0);
  for (size_t i = 0; i < names.size(); ++i) {
    // Every file except the last holds "bytes of " (9 bytes) followed by its name. That is why the
    // expected size is 9 plus the name length; "back\\slash" is 10 bytes, so its size is 19.
    WriteFile(dir + "/" + names[i], i + 1 == names.size() ? "" : "bytes of " + names[i]);
    ExportedFile f;
    f.path = names[i];
    // HashFile fills in the size and sha256 of the entry for the file on disk and returns 0 on
    // success.
    ASSERT_EQ(HashFile(dir + "/" + names[i], f), 0);
    EXPECT_EQ(f.size, i + 1 == names.size() ? 0u : 9 + names[i].size());
    files.push_back(f);
  }
  EXPECT_EQ(files.back().sha256,
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");  // of nothing
  WriteFile(dir + "/SHA256SUMS", Sha256Sums(files));
  // The folder is single-quoted for the shell, and all output is discarded, so only the exit
  // status is checked. With --strict, a badly formatted line fails the check, so passing shows
  // that every line is in a form sha256sum accepts, including the lines for the backslash and
  // line-feed names.
  const std::string check =
      "cd '" + dir + "' && sha256sum --strict --quiet -c SHA256SUMS >/dev/null 2>&1";
  int status = std::system(check.c_str());
  // Exit status 0 means every listed file matched its hash.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Changing one file's bytes must give exactly exit status 1, a failed check, and not merely some
  // nonzero status.
  WriteFile(dir + "/back\\slash", "changed");
  status = std::system(check.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);

  // The fields are, in order: backup folder, device, program, start time and finish time, as the
  // expected rows below show.
  ExportFacts facts{"/backups/abc", "Zo\xC3\xAB's iPhone", "Quellmira 1.2",
                    "2016-05-04T09:00:00+08:00", "2016-05-04T09:01:00+08:00"};
  WriteFile(dir + "/manifest.csv", ExportManifestCsv(facts, {files[0]}));
  // The manifest has a header, five fact rows with empty size and hash cells, and then one row per
  // file with its decimal size and hash.
  EXPECT_EQ(ReadCsv(dir + "/manifest.csv")["rows"],
            json::array({{"Entry", "Value", "Size in bytes", "SHA-256"},
                         {"Backup folder", "/backups/abc", "", ""},
                         {"Device", "Zo\xC3\xAB's iPhone", "", ""},
                         {"Program", "Quellmira 1.2", "", ""},
                         {"Export started", "2016-05-04T09:00:00+08:00", "", ""},
                         {"Export finished", "2016-05-04T09:01:00+08:00", "", ""},
                         {"File", "Camera Roll/IMG 0001.JPG", std::to_string(files[0].size),
                          files[0].sha256}}));
}

}  // namespace
}  // namespace qm::test
