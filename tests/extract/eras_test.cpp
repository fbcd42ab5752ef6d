// The extractors on backups of every iPhone generation the generator writes, against the records
// its answer key says a reader must show: names, numbers, texts, dates, directions, durations,
// senders and media paths, live and deleted. Live records must all be there and nothing else;
// every deleted record that still lies intact in the file must come back, and every record
// brought back must be one the phone deleted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include <sqlite3.h>

#include "platform/utf.h"
#include "sqlite_reader/date_text.h"
#include "sqlite_reader/extract/calendar_extract.h"
#include "sqlite_reader/extract/calls_extract.h"
#include "sqlite_reader/extract/contact_names.h"
#include "sqlite_reader/extract/contacts_extract.h"
#include "sqlite_reader/extract/messages_extract.h"
#include "sqlite_reader/extract/notes_extract.h"
#include "sqlite_reader/extract/notestore_extract.h"
#include "sqlite_reader/extract/reminders_extract.h"
#include "sqlite_reader/extract/safari_extract.h"
#include "sqlite_reader/extract/whatsapp_extract.h"
#include "tests/extract/fixtures.h"

namespace qm::test {
namespace {

using nlohmann::json;

struct EraBackup {
  std::string folder;
  json key;
  std::map<std::string, std::string> files;  // database name -> its bytes

  bool Has(const std::string& db) const { return key["databases"].contains(db); }
  std::string Path(const std::string& db) const {
    return folder + "/" + key["databases"][db]["backup_path"].get<std::string>();
  }
  // The key's row of `table` that holds `rowId`.
  const json* Row(const std::string& db, const std::string& table, int64_t rowId) const {
    for (const json& row : key["databases"][db]["tables"][table]["rows"]) {
      if (row["rowid"] == rowId) return &row;
    }
    return nullptr;
  }
  const json& Expected(const std::string& category) const {
    static const json none = json::array();
    const json& e = key["expected"];
    return e.contains(category) ? e[category] : none;
  }
};

// Runs the generator for `era`, once per test program: the tiny profile, or the one
// QM_ERAS_PROFILE names (for a fuller table of figures).
const EraBackup& Era(const std::string& era, const std::string& extra = "") {
  const char* profile = std::getenv("QM_ERAS_PROFILE");
  static std::map<std::string, EraBackup> made;
  const std::string id = era + extra;
  if (const auto it = made.find(id); it != made.end()) return it->second;
  std::string name = id;
  std::replace(name.begin(), name.end(), ' ', '_');
  const std::string out = TempDir() + "/era_" + name;
  std::filesystem::remove_all(out);
  const std::string command = "ASAN_OPTIONS=detect_leaks=0 '" QM_RUNTIME_DIR "/mkbackup' --out '" +
                              out + "' --answer-key '" + out + ".json' --profile " +
                              (profile != nullptr ? profile : "tiny") + " --seed 3" + " --era " +
                              era + " " + extra + " > /dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  EraBackup b;
  b.folder = out;
  std::ifstream(out + ".json") >> b.key;
  for (const auto& [db, entry] : b.key["databases"].items()) {
    std::ifstream in(b.Path(db), std::ios::binary);
    b.files[db].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return made.emplace(id, std::move(b)).first->second;
}

std::string U8(const std::u16string& s) {
  return Utf16ToUtf8(s);
}
std::string Str(const json& v) {
  return v.is_string() ? v.get<std::string>() : std::string();
}
bool Deleted(const json& r) {
  return r.value("deleted", false);
}
// The date a reader shows: the answer key's moment in local time.
std::string Date(const json& r) {
  return r["date_unix"].is_null() ? "" : U8(DateText1970(r["date_unix"].get<int64_t>()));
}
// The name of the person who owns the record's address. In an address book without the full-text
// table a deleted person comes back without the key its numbers name, so its numbers name nobody.
std::string ContactName(const EraBackup& b, const json& r) {
  const json& c = r["contact"];
  if (c.is_null()) return {};
  if (b.key["generator"].value("addressbook", "") == "abperson" && c.value("deleted", false))
    return {};
  return U8(JoinContactName(Utf8ToUtf16(Str(c["first"])), Utf8ToUtf16(Str(c["last"]))));
}
std::string WithoutPlaceholders(std::string text) {
  for (size_t at; (at = text.find("\xEF\xBF\xBC")) != std::string::npos;)
    text.erase(at, 3);
  return text;
}
std::string CutAt(const std::string& jid) {
  return jid.substr(0, jid.find('@'));
}

// The pages the reader searches for deleted rows of `table`, zero-based: the leaves and overflow
// pages of the table's own b-tree, as the SQLite library's page statistics name them, and the
// leaves of the free list. An interior page holds no rows (the old bytes a leaf left on the root
// page when it split are not searched). A free-list trunk page is not among them (its header is
// gone), nor a page a later table took over, though either may still hold old rows.
std::set<size_t> SearchedPages(const std::string& path, const std::string& file,
                               const std::string& table) {
  std::set<size_t> pages;
  sqlite3* db = nullptr;
  sqlite3_open_v2(("file:" + path + "?immutable=1").c_str(), &db,
                  SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  sqlite3_stmt* st = nullptr;
  EXPECT_EQ(
      sqlite3_prepare_v2(db, "SELECT pageno FROM dbstat WHERE name = ? AND pagetype != 'internal'",
                         -1, &st, nullptr),
      SQLITE_OK);
  sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(st) == SQLITE_ROW)
    pages.insert(static_cast<size_t>(sqlite3_column_int64(st, 0)) - 1);
  sqlite3_finalize(st);
  sqlite3_close(db);
  const auto be = [&file](size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4 && at + i < file.size(); ++i)
      v = (v << 8) | static_cast<uint8_t>(file[at + i]);
    return v;
  };
  size_t pageSize = (static_cast<uint8_t>(file[16]) << 8) | static_cast<uint8_t>(file[17]);
  if (pageSize == 1) pageSize = 65536;
  std::set<uint32_t> trunks;
  for (uint32_t trunk = be(32); trunk != 0 && trunks.insert(trunk).second;) {
    const size_t at = (trunk - 1) * pageSize;
    for (uint32_t i = 0; i < be(at + 4) && 8 + 4 * i + 4 <= pageSize; ++i)
      pages.insert(be(at + 8 + 4 * i) - 1);
    trunk = be(at);
  }
  return pages;
}

// True when every piece of the deleted row's record still lies in a page the reader searches.
bool Searchable(const EraBackup& b, const std::string& db, const std::string& table,
                int64_t rowId) {
  const json* row = b.Row(db, table, rowId);
  if (row == nullptr || row->value("intact", json()) != true) return false;
  const std::string& file = b.files.at(db);
  const std::set<size_t> searched = SearchedPages(b.Path(db), file, table);
  size_t pageSize = (static_cast<uint8_t>(file[16]) << 8) | static_cast<uint8_t>(file[17]);
  if (pageSize == 1) pageSize = 65536;
  for (const json& needle : (*row)["needles"]) {
    std::string bytes;
    const std::string hex = needle.get<std::string>();
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
      bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    bool found = false;
    for (size_t at = file.find(bytes); at != std::string::npos && !found;
         at = file.find(bytes, at + 1))
      found = searched.count(at / pageSize) != 0;
    if (!found) return false;
  }
  return true;
}

// What a category gives and what the key expects, as comparable lines.
struct Comparison {
  std::multiset<std::string> expectedLive, foundLive;
  std::multiset<std::string> expectedDeleted;  // every deleted record of the key
  std::multiset<std::string> intactDeleted;    // those whose bytes all survive
  std::multiset<std::string> foundDeleted;

  // `searchable`: a deleted record whose bytes all lie where the reader searches.
  void Expect(const json& r, const std::string& line, bool searchable) {
    if (!Deleted(r)) {
      expectedLive.insert(line);
      return;
    }
    expectedDeleted.insert(line);
    if (searchable) intactDeleted.insert(line);
  }
  void Found(uint32_t deleted, const std::string& line) {
    (deleted ? foundDeleted : foundLive).insert(line);
  }
  size_t Recovered(const std::multiset<std::string>& wanted) const {
    size_t n = 0;
    for (const std::string& w : std::set<std::string>(wanted.begin(), wanted.end()))
      n += std::min(wanted.count(w), foundDeleted.count(w));
    return n;
  }
};

// era x category: expected live / found, deleted intact / recovered, for the closing table.
std::map<std::string, std::map<std::string, std::string>>& Table() {
  static std::map<std::string, std::map<std::string, std::string>> table;
  return table;
}

void Check(const std::string& era, const std::string& category, const Comparison& c) {
  EXPECT_EQ(c.foundLive, c.expectedLive) << era << " " << category;
  // Every intact deleted record comes back; nothing comes back that the phone did not delete.
  for (const std::string& line :
       std::set<std::string>(c.intactDeleted.begin(), c.intactDeleted.end())) {
    EXPECT_GE(c.foundDeleted.count(line), c.intactDeleted.count(line))
        << era << " " << category << ", not recovered: " << line;
  }
  for (const std::string& line : c.foundDeleted)
    EXPECT_TRUE(c.expectedDeleted.count(line)) << era << " " << category << ": " << line;
  Table()[era][category] = std::to_string(c.expectedLive.size()) + " / " +
                           std::to_string(c.foundLive.size()) + " / " +
                           std::to_string(c.Recovered(c.expectedDeleted)) + " of " +
                           std::to_string(c.expectedDeleted.size()) + " (" +
                           std::to_string(c.intactDeleted.size()) + " searchable)";
}

std::string MessageLine(uint32_t fromMe, int32_t handle, const std::string& date,
                        const std::string& address, const std::string& contact,
                        const std::string& text, const std::string& attachment) {
  return std::to_string(fromMe) + "|" + std::to_string(handle) + "|" + date + "|" + address + "|" +
         contact + "|" + text + "|" + attachment;
}

void CompareMessages(const std::string& era, const EraBackup& b) {
  Comparison c;
  for (const json& r : b.Expected("messages")) {
    // A message without text is shown, named by its attachment, only while it is live and has
    // one: a recovered record keeps no link to its attachment.
    const bool live = !Deleted(r);
    const json& files = r["attachments"];
    if (r["text"].is_null() && (!live || files.empty())) continue;
    c.Expect(r,
             MessageLine(r["is_from_me"].get<bool>(), r["handle_id"].get<int32_t>(), Date(r),
                         Str(r["address"]), ContactName(b, r), WithoutPlaceholders(Str(r["text"])),
                         live && !files.empty() ? Str(files[0]) : ""),
             Searchable(b, "sms", "message", r["row_id"].get<int64_t>()));
  }
  Conversations conversations;
  uint64_t highest = 0;
  ASSERT_EQ(extractMessages(conversations, b.Path("sms"), {}, b.Path("addressbook"), highest), 0);
  for (const auto& [handle, messages] : conversations) {
    for (const SmsMessage& m : messages) {
      c.Found(m.deleted, MessageLine(m.isFromMe, m.handleId, U8(m.date), U8(m.address),
                                     U8(m.contactName), U8(m.text), U8(m.attachmentName)));
    }
  }
  Check(era, "messages", c);
}

std::string ContactLine(const std::string& name, const std::string& company,
                        const std::string& phones, const std::string& email) {
  return name + "|" + company + "|" + phones + "|" + email;
}

void CompareContacts(const std::string& era, const EraBackup& b) {
  Comparison c;
  for (const json& r : b.Expected("contacts")) {
    std::string phones;
    for (const json& p : r["phones"])
      phones += (phones.empty() ? "" : "\n") + p.get<std::string>();
    if (phones.empty()) continue;  // the category lists people with a number
    std::string name =
        U8(JoinContactName(Utf8ToUtf16(Str(r["first"])), Utf8ToUtf16(Str(r["last"]))));
    if (name.empty()) name = "No Name";
    // A person of an address book without the full-text table is recovered without the key its
    // numbers name: it cannot be listed with them.
    const std::string table = Str(r["table"]);
    c.Expect(
        r, ContactLine(name, Str(r["company"]), phones, Str(r["email"])),
        table != "ABPerson" && Searchable(b, "addressbook", table, r["row_id"].get<int64_t>()));
  }
  std::vector<ContactEntry> contacts;
  uint64_t highest = 0;
  ASSERT_EQ(extractContacts(b.Path("addressbook"), contacts, highest), 0);
  for (const ContactEntry& e : contacts) {
    std::u16string email = e.email;
    while (!email.empty() && email.back() == u' ')
      email.pop_back();
    c.Found(e.deleted, ContactLine(U8(e.name), U8(e.company), U8(e.phones), U8(email)));
  }
  Check(era, "contacts", c);
}

std::string CallLine(uint32_t incoming, uint32_t duration, const std::string& date,
                     const std::string& address, const std::string& contact) {
  return std::to_string(incoming) + "|" + std::to_string(duration) + "|" + date + "|" + address +
         "|" + contact;
}

void CompareCalls(const std::string& era, const EraBackup& b) {
  Comparison c;
  for (const json& r : b.Expected("calls")) {
    const std::string address = Str(r["address"]);
    if (address.empty() || r["date_unix"].is_null()) continue;  // shown only with both
    c.Expect(r,
             CallLine(r["direction"] == "incoming", r["duration_seconds"].get<uint32_t>(), Date(r),
                      address, address.size() > 4 ? ContactName(b, r) : ""),
             Searchable(b, "callhistory", Str(r["table"]), r["row_id"].get<int64_t>()));
  }
  std::vector<CallEntry> calls;
  ASSERT_EQ(extractCalls(calls, b.Path("callhistory"), b.Path("addressbook")), 0);
  for (const CallEntry& e : calls) {
    c.Found(e.deleted,
            CallLine(e.isIncoming, e.duration, U8(e.date), U8(e.address), U8(e.contactName)));
  }
  Check(era, "calls", c);
}

void CompareNotes(const std::string& era, const EraBackup& b) {
  if (!b.Has("notes")) return;
  Comparison c;
  for (const json& r : b.Expected("notes")) {
    const json& body = r["body"];
    // A note is its body's record: deleted when the body was, and its title and date come from
    // its title row while that lives (a recovered title has no key to be joined by).
    json row = body;
    const bool titled = !Deleted(r);
    c.Expect(
        row,
        (titled ? Str(r["title"]) : "") + "|" + (titled ? Date(r) : "") + "|" + Str(body["text"]),
        Searchable(b, "notes", "ZNOTEBODY", body["row_id"].get<int64_t>()));
  }
  std::vector<NoteEntry> notes;
  ASSERT_EQ(extractNotes(b.Path("notes"), notes), 0);
  for (const NoteEntry& n : notes) {
    if (n.body.empty()) continue;  // a title whose body was not recovered
    c.Found(n.deleted, U8(n.title) + "|" + U8(n.date) + "|" + U8(n.body));
  }
  Check(era, "notes", c);
}

std::string StoreNoteLine(const std::string& title, const std::string& folder,
                          const std::string& created, const std::string& modified,
                          const std::string& text, bool locked, bool recentlyDeleted) {
  return title + "|" + folder + "|" + created + "|" + modified + "|" + text + "|" +
         (locked ? "locked" : "") + "|" + (recentlyDeleted ? "recently deleted" : "");
}

// The notes of NoteStore.sqlite. A deleted note lost its note row and its body row, each of
// which may survive: the reader gives the note with its body when both do, the note without a
// body when only its row does, and the body alone (titled by its first line) when only that does.
// A note row is wide (150 to 200 columns), so its record header often goes where its body
// survives: the intact test of the key (body pieces) does not tell it will come back, and the
// check asks instead that some deleted note comes back whole and nothing comes back unasked.
void CompareNoteStore(const std::string& era, const EraBackup& b) {
  if (!b.Has("notestore")) return;
  Comparison c;
  std::multiset<std::string> whole;
  size_t locked = 0, trashed = 0;
  for (const json& r : b.Expected("notestore")) {
    const std::string title = Str(r["title"]), text = Str(r["text"]), folder = Str(r["folder"]);
    const std::string created = U8(DateText1970(r["created_unix"].get<int64_t>()));
    const bool isLocked = r["locked"].get<bool>(), isTrashed = r["recently_deleted"].get<bool>();
    const std::string full =
        StoreNoteLine(title, folder, created, Date(r), text, isLocked, isTrashed);
    if (!Deleted(r)) {
      c.Expect(r, full, false);
      locked += isLocked;
      trashed += isTrashed;
      continue;
    }
    whole.insert(full);
    c.expectedDeleted.insert(full);
    c.expectedDeleted.insert(
        StoreNoteLine(title, folder, created, Date(r), "", isLocked, isTrashed));
    c.expectedDeleted.insert(StoreNoteLine(title, "", "", "", text, false, false));
  }
  std::vector<NoteEntry> notes;
  size_t unreadable = 0;
  ASSERT_EQ(extractNoteStore(b.Path("notestore"), notes, nullptr, &unreadable), 0);
  EXPECT_EQ(unreadable, 0u) << era;
  for (const NoteEntry& n : notes) {
    c.Found(n.deleted, StoreNoteLine(U8(n.title), U8(n.folder), U8(n.created), U8(n.date),
                                     U8(n.body), n.locked != 0, n.recentlyDeleted != 0));
  }
  EXPECT_EQ(locked, 1u) << era;
  EXPECT_EQ(trashed, 2u) << era;
  EXPECT_GE(c.Recovered(whole), 1u) << era << ": no deleted note came back whole";
  Check(era, "notestore", c);
  Table()[era]["notestore"] =
      std::to_string(c.expectedLive.size()) + " / " + std::to_string(c.foundLive.size()) + " / " +
      std::to_string(c.Recovered(whole)) + " whole of " + std::to_string(whole.size()) + " (" +
      std::to_string(c.foundDeleted.size()) + " deleted records found)";
}

// An all-day event's day: the UTC date of its midnight, shown the same in every zone.
std::string Day(int64_t unix) {
  const time_t t = static_cast<time_t>(unix);
  tm day{};
  gmtime_r(&t, &day);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &day);
  return text;
}

std::string EventLine(const std::string& title, const std::string& start, const std::string& end,
                      bool allDay, const std::string& location, const std::string& calendar,
                      const std::string& notes) {
  return title + "|" + start + "|" + end + "|" + (allDay ? "all day" : "") + "|" + location + "|" +
         calendar + "|" + notes;
}

// Live and deleted events alike keep the key of their calendar, whose row lives on; a deleted
// event's place went with it (the database's own trigger deletes it), so it comes back without.
void CompareCalendar(const std::string& era, const EraBackup& b) {
  if (!b.Has("calendar")) return;
  Comparison c;
  for (const json& r : b.Expected("calendar")) {
    const bool allDay = r["all_day"].get<bool>();
    const int64_t end = r["end_unix"].get<int64_t>();
    c.Expect(r,
             EventLine(Str(r["title"]), allDay ? Day(r["date_unix"].get<int64_t>()) : Date(r),
                       allDay ? Day(end) : U8(DateText1970(end)), allDay,
                       Deleted(r) ? "" : Str(r["location"]), Str(r["calendar"]), Str(r["notes"])),
             Searchable(b, "calendar", "CalendarItem", r["row_id"].get<int64_t>()));
  }
  std::vector<CalendarEvent> events;
  ASSERT_EQ(extractCalendar(b.Path("calendar"), events), 0);
  for (const CalendarEvent& e : events) {
    c.Found(e.deleted, EventLine(U8(e.title), U8(e.start), U8(e.end), e.allDay != 0, U8(e.location),
                                 U8(e.calendar), U8(e.notes)));
  }
  EXPECT_FALSE(c.expectedLive.empty()) << era;
  EXPECT_FALSE(c.intactDeleted.empty()) << era;
  Check(era, "calendar", c);
}

// Bookmarks, live and recovered, with the folder path the live folder rows give them.
void CompareSafari(const std::string& era, const EraBackup& b) {
  if (!b.Has("safari_bookmarks")) return;
  Comparison c;
  for (const json& r : b.Expected("safari_bookmarks")) {
    c.Expect(r, Str(r["title"]) + "|" + Str(r["url"]) + "|" + Str(r["folder"]),
             Searchable(b, "safari_bookmarks", "bookmarks", r["row_id"].get<int64_t>()));
  }
  std::vector<SafariBookmark> bookmarks;
  ASSERT_EQ(extractSafariBookmarks(b.Path("safari_bookmarks"), bookmarks), 0);
  for (const SafariBookmark& m : bookmarks)
    c.Found(m.deleted, U8(m.title) + "|" + U8(m.url) + "|" + U8(m.folder));
  EXPECT_FALSE(c.expectedLive.empty()) << era;
  EXPECT_FALSE(c.intactDeleted.empty()) << era;
  Check(era, "safari_bookmarks", c);
}

// Reminders of every store the key names (the app's stores, or the calendar database of an older
// phone), live and recovered, with their dates as local date text and their list's name.
void CompareReminders(const std::string& era, const EraBackup& b) {
  Comparison c;
  std::set<std::string> stores;
  const auto date = [](const json& unix) {
    return unix.is_null() ? std::string() : U8(DateText1970(unix.get<int64_t>()));
  };
  for (const json& r : b.Expected("reminders")) {
    const std::string db = Str(r["database"]);
    stores.insert(db);
    c.Expect(r,
             Str(r["title"]) + "|" + date(r["due_unix"]) + "|" +
                 (r["completed"].get<bool>() ? "done " : "") + date(r["completed_unix"]) + "|" +
                 Str(r["notes"]) + "|" + Str(r["list"]),
             Searchable(b, db, Str(r["table"]), r["row_id"].get<int64_t>()));
  }
  if (stores.empty()) return;
  std::vector<ReminderEntry> reminders;
  for (const std::string& db : stores) {
    const int rc = db == "calendar" ? extractCalendarReminders(b.Path(db), reminders)
                                    : extractReminderStore(b.Path(db), reminders);
    ASSERT_EQ(rc, 0) << db;
  }
  for (const ReminderEntry& m : reminders) {
    c.Found(m.deleted, U8(m.title) + "|" + U8(m.due) + "|" + (m.completed ? "done " : "") +
                           U8(m.completedDate) + "|" + U8(m.notes) + "|" + U8(m.list));
  }
  EXPECT_FALSE(c.expectedLive.empty()) << era;
  EXPECT_FALSE(c.intactDeleted.empty()) << era;
  Check(era, "reminders", c);
}

std::string WhatsAppLine(uint32_t fromMe, int32_t session, const std::string& date,
                         const std::string& sender, const std::string& senderId,
                         const std::string& text, const std::string& chat) {
  return std::to_string(fromMe) + "|" + std::to_string(session) + "|" + date + "|" + sender + "|" +
         senderId + "|" + text + "|" + chat;
}

void CompareWhatsApp(const std::string& era, const EraBackup& b) {
  Comparison c;
  for (const json& r : b.Expected("whatsapp")) {
    // Media without a text shows its path; recovered rows keep no media item to look it up by.
    std::string text = Str(r["text"]);
    if (text.empty() && !Deleted(r)) text = Str(r["media_path"]);
    if (text.empty()) continue;
    c.Expect(r,
             WhatsAppLine(r["is_from_me"].get<bool>(), r["session_id"].get<int32_t>(), Date(r),
                          Str(r["sender_name"]), CutAt(Str(r["sender_jid"])), text,
                          Str(r["chat_title"])),
             Searchable(b, "whatsapp", "ZWAMESSAGE", r["row_id"].get<int64_t>()));
  }
  WhatsAppConversations chats;
  ASSERT_EQ(extractWhatsApp(b.Path("whatsapp"), chats), 0);
  for (const auto& [session, messages] : chats) {
    for (const WaMessage& m : messages) {
      c.Found(m.deleted, WhatsAppLine(m.isFromMe, m.sessionId, U8(m.date), U8(m.senderName),
                                      U8(m.senderId), U8(m.text), U8(m.chatTitle)));
    }
  }
  Check(era, "whatsapp", c);
}

class Eras : public testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(Eras, EveryCategoryGivesTheRecordsTheAnswerKeyExpects) {
  if (!RecoveryFindsDeletedRows()) GTEST_SKIP() << "this build recovers no deleted rows";
  const auto [era, extra] = GetParam();
  const EraBackup& b = Era(era, extra);
  ASSERT_TRUE(b.key.contains("expected"));
  const std::string name = std::string(era) + (*extra ? " (" + std::string(extra) + ")" : "");
  CompareMessages(name, b);
  CompareContacts(name, b);
  CompareCalls(name, b);
  CompareNotes(name, b);
  CompareWhatsApp(name, b);
  CompareCalendar(name, b);
  CompareNoteStore(name, b);
  CompareSafari(name, b);
  CompareReminders(name, b);
}

INSTANTIATE_TEST_SUITE_P(Generations, Eras,
                         testing::Values(std::make_pair("ios6", ""), std::make_pair("ios9", ""),
                                         std::make_pair("ios10", ""), std::make_pair("ios14", ""),
                                         std::make_pair("ios17", ""),
                                         std::make_pair("ios6", "--addressbook abperson")));

// A calendar cut short at every page: the extractor says the file was not read in full exactly
// when the cut cost an event or a part of one (its calendar's or place's name), and names the
// file it read.
std::multiset<std::string> EventLines(const std::vector<CalendarEvent>& events) {
  std::multiset<std::string> lines;
  for (const CalendarEvent& e : events)
    lines.insert(EventLine(U8(e.title), U8(e.start), U8(e.end), e.allDay != 0, U8(e.location),
                           U8(e.calendar), U8(e.notes)));
  return lines;
}

TEST(ErasDamage, CalendarCutAtEveryPageSaysWhatWasLost) {
  const EraBackup& b = Era("ios14");
  ASSERT_TRUE(b.Has("calendar"));
  std::ifstream in(b.Path("calendar"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t pageSize = 256 * static_cast<uint8_t>(bytes[16]) + static_cast<uint8_t>(bytes[17]);
  std::vector<CalendarEvent> whole;
  ASSERT_EQ(extractCalendar(b.Path("calendar"), whole), 0);
  const std::multiset<std::string> all = EventLines(whole);
  const std::string cut = TempDir() + "/calendar_cut.sqlitedb";
  size_t warned = 0;
  for (size_t pages = 1; pages < bytes.size() / pageSize; ++pages) {
    std::ofstream(cut, std::ios::binary | std::ios::trunc).write(bytes.data(), pages * pageSize);
    std::vector<CalendarEvent> events;
    DamageList damage;
    ASSERT_EQ(extractCalendar(cut, events, &damage), 0) << pages;
    EXPECT_EQ(!damage.empty(), EventLines(events) != all) << "cut at " << pages;
    if (damage.empty()) continue;
    ++warned;
    EXPECT_EQ(damage[0].path, cut);
    EXPECT_NE(damage[0].damage.Describe().find("ends at page " + std::to_string(pages)),
              std::string::npos);
  }
  EXPECT_GT(warned, 0u);
}

// The table of the closing note: expected live / found live / deleted recovered.
class TablePrinter : public testing::Environment {
 public:
  void TearDown() override {
    if (Table().empty()) return;
    std::cout << "era | category | expected live / found / deleted recovered\n";
    for (const auto& [era, categories] : Table()) {
      for (const auto& [category, cell] : categories)
        std::cout << era << " | " << category << " | " << cell << "\n";
    }
  }
};
const auto* const kPrinter = testing::AddGlobalTestEnvironment(new TablePrinter);

}  // namespace
}  // namespace qm::test
