// quellmira-cli scan on backups of every iPhone generation the generator writes: the messages
// come with their dates (seconds or nanoseconds) and texts (in `text` or only archived in
// attributedBody), the calls with dates and durations, and WhatsApp's files wherever its domain
// keeps them, as the answer key says.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "platform/files.h"
#include "platform/utf.h"
#include "sqlite_reader/date_text.h"
#include "tests/engine/test_support.h"

namespace qm {
namespace {

using nlohmann::json;

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (const char c : s)
    q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

bool RunCommand(const std::string& cmd, const std::string& errFile) {
  const int status = std::system((cmd + " >/dev/null 2>" + Quote(errFile)).c_str());
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

json ReadJson(const std::string& path) {
  std::string text;
  EXPECT_EQ(ReadWholeFile(path, text), 0) << path;
  return text.empty() ? json() : json::parse(text);
}

std::string LocalDate(const json& record) {
  const json& unix = record["date_unix"];
  return unix.is_null() ? "" : Utf16ToUtf8(DateText1970(unix.get<int64_t>()));
}

std::string WithoutPlaceholders(std::string text) {
  for (size_t at; (at = text.find("\xEF\xBF\xBC")) != std::string::npos;)
    text.erase(at, 3);
  return text;
}

class EraScan : public testing::TestWithParam<const char*> {};

TEST_P(EraScan, ShowsTheDatesTextsAndFilesOfTheGeneration) {
  test::TempDir dir;
  const std::string folder = dir / "backup";
  ASSERT_TRUE(RunCommand("ASAN_OPTIONS=detect_leaks=0 " +
                             Quote(std::string(QM_RUNTIME_DIR) + "/mkbackup") +
                             " --profile tiny --era " + GetParam() + " --out " + Quote(folder) +
                             " --answer-key " + Quote(dir / "key.json"),
                         dir / "mkbackup.err"));
  ASSERT_TRUE(RunCommand("XDG_DATA_HOME=" + Quote(dir / "xdg") + " " +
                             Quote(std::string(QM_RUNTIME_DIR) + "/quellmira-cli") + " scan " +
                             Quote(folder) + " --json " + Quote(dir / "scan.json"),
                         dir / "scan.err"));
  const json key = ReadJson(dir / "key.json"), scan = ReadJson(dir / "scan.json");

  std::multiset<std::string> wanted, shown;
  for (const json& m : key["expected"]["messages"]) {
    // A live message without text is shown when it carries an attachment.
    if (m["deleted"].get<bool>() || (m["text"].is_null() && m["attachments"].empty())) continue;
    wanted.insert(LocalDate(m) + "|" +
                  (m["text"].is_null() ? "" : WithoutPlaceholders(m["text"].get<std::string>())));
  }
  for (const json& conversation : scan["messages"]) {
    for (const json& m : conversation["messages"]) {
      if (m["deleted"] != 0) continue;
      EXPECT_FALSE(m["date"].get<std::string>().empty()) << m.dump();
      shown.insert(m["date"].get<std::string>() + "|" + m["text"].get<std::string>());
    }
  }
  EXPECT_EQ(shown, wanted);

  std::multiset<std::string> wantedCalls, shownCalls;
  for (const json& c : key["expected"]["calls"]) {
    if (c["deleted"].get<bool>() || c["address"].is_null() || c["date_unix"].is_null()) continue;
    wantedCalls.insert(LocalDate(c) + "|" + std::to_string(c["duration_seconds"].get<int>()) + "|" +
                       c["address"].get<std::string>());
  }
  for (const json& c : scan["call_history"]) {
    if (c["deleted"] == 0)
      shownCalls.insert(c["date"].get<std::string>() + "|" +
                        std::to_string(c["duration"].get<int>()) + "|" +
                        c["address"].get<std::string>());
  }
  EXPECT_EQ(shownCalls, wantedCalls);

  std::multiset<std::string> wantedFiles, shownFiles;
  for (const json& m : key["media"]) {
    if (m["category"] == "whatsapp_attachment") wantedFiles.insert(m["name"].get<std::string>());
  }
  for (const json& f : scan["whatsapp_attachments"])
    shownFiles.insert(f["name"].get<std::string>());
  EXPECT_FALSE(wantedFiles.empty());
  EXPECT_EQ(shownFiles, wantedFiles);

  std::multiset<std::string> wantedEvents, shownEvents;
  for (const json& e : key["expected"]["calendar"]) {
    // An all-day event shows its day, the UTC date of its midnight, in every zone.
    const std::string start =
        e["all_day"].get<bool>() ? e["date_utc"].get<std::string>().substr(0, 10) : LocalDate(e);
    if (!e["deleted"].get<bool>())
      wantedEvents.insert(start + "|" + e["title"].get<std::string>() + "|" +
                          e["calendar"].get<std::string>());
  }
  for (const json& e : scan["calendar"]) {
    if (e["deleted"] == 0)
      shownEvents.insert(e["start"].get<std::string>() + "|" + e["title"].get<std::string>() + "|" +
                         e["calendar"].get<std::string>());
  }
  EXPECT_FALSE(wantedEvents.empty());
  EXPECT_EQ(shownEvents, wantedEvents);

  // The notes of the Notes app's store (iOS 9 on; its home domain on iOS 9, its group domain
  // later) join the legacy notes, with their folder, locked and Recently Deleted marks.
  std::multiset<std::string> wantedNotes, shownNotes;
  const auto noteLine = [](const std::string& title, const std::string& folder,
                           const std::string& date, const std::string& body, bool locked,
                           bool trashed) {
    return title + "|" + folder + "|" + date + "|" + body + "|" + (locked ? "locked" : "") + "|" +
           (trashed ? "recently deleted" : "");
  };
  const json storeNotes = key["expected"].value("notestore", json::array());
  for (const json& n : storeNotes) {
    if (!n["deleted"].get<bool>())
      wantedNotes.insert(noteLine(n["title"], n["folder"], LocalDate(n), n["text"], n["locked"],
                                  n["recently_deleted"]));
  }
  for (const json& n : scan["notes"]) {
    if (n["deleted"] == 0 && !n["folder"].get<std::string>().empty())
      shownNotes.insert(noteLine(n["title"], n["folder"], n["date"], n["body"], n["locked"] != 0,
                                 n["recentlyDeleted"] != 0));
  }
  EXPECT_EQ(shownNotes, wantedNotes);
  EXPECT_EQ(wantedNotes.empty(), std::string(GetParam()) == "ios6");
}

// Ticking only the calendar reads only the calendar: its events, live and deleted, and nothing
// of the other categories.
TEST(EraScanOnly, CalendarAloneGivesItsEventsAndNothingElse) {
  test::TempDir dir;
  const std::string folder = dir / "backup";
  ASSERT_TRUE(RunCommand("ASAN_OPTIONS=detect_leaks=0 " +
                             Quote(std::string(QM_RUNTIME_DIR) + "/mkbackup") +
                             " --profile tiny --era ios14 --out " + Quote(folder) +
                             " --answer-key " + Quote(dir / "key.json"),
                         dir / "mkbackup.err"));
  ASSERT_TRUE(RunCommand("XDG_DATA_HOME=" + Quote(dir / "xdg") + " " +
                             Quote(std::string(QM_RUNTIME_DIR) + "/quellmira-cli") + " scan " +
                             Quote(folder) + " --only calendar --json " + Quote(dir / "scan.json"),
                         dir / "scan.err"));
  const json key = ReadJson(dir / "key.json"), scan = ReadJson(dir / "scan.json");
  size_t live = 0, deleted = 0;
  for (const json& e : scan["calendar"])
    ++(e["deleted"] == 0 ? live : deleted);
  size_t wantedLive = 0;
  for (const json& e : key["expected"]["calendar"])
    wantedLive += e["deleted"].get<bool>() ? 0 : 1;
  EXPECT_EQ(live, wantedLive);
  EXPECT_GT(deleted, 0u);
  EXPECT_TRUE(scan["messages"].empty());
  EXPECT_TRUE(scan["contacts"].empty());
  EXPECT_TRUE(scan["call_history"].empty());
  EXPECT_EQ(scan["category_results"].size(), 1u) << scan["category_results"].dump();
}

INSTANTIATE_TEST_SUITE_P(Generations, EraScan,
                         testing::Values("ios6", "ios9", "ios10", "ios14", "ios17"));

// A category of records scanned alone on the command line: its live records are the answer
// key's, field for field, its deleted ones come back, and no other category is read.
struct AloneCase {
  const char* category;  // the command line's name, the JSON's array and the key's
  const char* era;
  std::vector<const char*> fields;  // compared as text, under the same name in both
};

class CategoryAlone : public testing::TestWithParam<AloneCase> {};

TEST_P(CategoryAlone, GivesTheKeysRecordsAndNothingElse) {
  const AloneCase& c = GetParam();
  test::TempDir dir;
  const std::string folder = dir / "backup";
  ASSERT_TRUE(RunCommand("ASAN_OPTIONS=detect_leaks=0 " +
                             Quote(std::string(QM_RUNTIME_DIR) + "/mkbackup") +
                             " --profile tiny --era " + c.era + " --out " + Quote(folder) +
                             " --answer-key " + Quote(dir / "key.json"),
                         dir / "mkbackup.err"));
  ASSERT_TRUE(RunCommand("XDG_DATA_HOME=" + Quote(dir / "xdg") + " " +
                             Quote(std::string(QM_RUNTIME_DIR) + "/quellmira-cli") + " scan " +
                             Quote(folder) + " --only " + c.category + " --json " +
                             Quote(dir / "scan.json"),
                         dir / "scan.err"));
  const json key = ReadJson(dir / "key.json"), scan = ReadJson(dir / "scan.json");
  const auto line = [&](const json& r) {
    std::string text;
    for (const char* field : c.fields) {
      const json& v = r[field];
      text += (v.is_string() ? v.get<std::string>() : v.dump()) + "|";
    }
    return text;
  };
  std::multiset<std::string> wanted, shown;
  for (const json& r : key["expected"][c.category])
    if (!r["deleted"].get<bool>()) wanted.insert(line(r));
  size_t deleted = 0;
  for (const json& r : scan[c.category]) {
    if (r["deleted"] != 0)
      ++deleted;
    else
      shown.insert(line(r));
  }
  EXPECT_FALSE(wanted.empty());
  EXPECT_EQ(shown, wanted);
  EXPECT_GT(deleted, 0u);
  EXPECT_TRUE(scan["messages"].empty());
  EXPECT_TRUE(scan["calendar"].empty());
  EXPECT_EQ(scan["category_results"].size(), 1u) << scan["category_results"].dump();
}

INSTANTIATE_TEST_SUITE_P(
    Categories, CategoryAlone,
    testing::Values(AloneCase{"safari_bookmarks", "ios6", {"title", "url", "folder"}},
                    AloneCase{"safari_bookmarks", "ios17", {"title", "url", "folder"}},
                    AloneCase{"reminders", "ios10", {"title", "completed", "notes", "list"}},
                    AloneCase{"reminders", "ios17", {"title", "completed", "notes", "list"}}));

}  // namespace
}  // namespace qm
