// The eras' backups (ios6 ... ios17), checked with the SQLite library: their tables against the
// layouts in tests/data/ios-schemas (transcribed and read from device-made databases), the
// answer key's rows and expected records against what the library reads back, and the archived
// message bodies against a reader of the typedstream format written for this test.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

#include "tests/mkbackup/generated_backup.h"
#include "tests/mkbackup/typedstream_reader.h"
#include "tools/decrypt/backup_decryptor.h"
#include "tools/encrypt/backup_encryptor.h"
#include "tools/mkbackup/hostile.h"
#include "tools/mkbackup/typedstream.h"

namespace qm::mkbackup::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::vector<std::string> kEras = {"ios6", "ios9", "ios10", "ios13", "ios14", "ios17"};

// (name, declared type, notnull, default, pk) of every column.
using Columns = std::vector<std::tuple<std::string, std::string, int, std::string, int>>;

class Db {
 public:
  explicit Db(const fs::path& path) {
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK)
        << path;
  }
  // An in-memory database holding the layouts of the reference files.
  static std::unique_ptr<Db> Reference(const std::vector<std::string>& files) {
    auto db = std::unique_ptr<Db>(new Db());
    sqlite3_open(":memory:", &db->db_);
    for (const auto& file : files) {
      const auto bytes = ReadBytes(fs::path(QM_SCHEMA_DIR) / file);
      EXPECT_FALSE(bytes.empty()) << file;
      char* err = nullptr;
      EXPECT_EQ(sqlite3_exec(db->db_, std::string(bytes.begin(), bytes.end()).c_str(), nullptr,
                             nullptr, &err),
                SQLITE_OK)
          << file << ": " << (err ? err : "");
      sqlite3_free(err);
    }
    return db;
  }
  ~Db() { sqlite3_close(db_); }
  sqlite3* get() const { return db_; }

  // The rows of a query, each column as text ("<null>" for NULL, hex for blobs).
  std::vector<std::vector<std::string>> Rows(const std::string& sql,
                                             const std::vector<std::string>& args = {}) const {
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
      return rows;
    }
    for (size_t i = 0; i < args.size(); ++i)
      sqlite3_bind_text(st, static_cast<int>(i) + 1, args[i].c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(st); ++i)
        row.push_back(TextOf(st, i));
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    return rows;
  }
  std::string One(const std::string& sql, const std::vector<std::string>& args = {}) const {
    const auto rows = Rows(sql, args);
    return rows.empty() || rows[0].empty() ? "" : rows[0][0];
  }
  std::vector<uint8_t> Blob(const std::string& sql, int64_t rowId) const {
    sqlite3_stmt* st = nullptr;
    std::vector<uint8_t> out;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return out;
    sqlite3_bind_int64(st, 1, rowId);
    if (sqlite3_step(st) == SQLITE_ROW) {
      const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(st, 0));
      out.assign(p, p + sqlite3_column_bytes(st, 0));
    }
    sqlite3_finalize(st);
    return out;
  }

  Columns TableColumns(const std::string& table) const {
    Columns cols;
    for (const auto& r : Rows("PRAGMA table_info(\"" + table + "\")"))
      cols.emplace_back(r[1], r[2], std::stoi(r[3]), r[4], std::stoi(r[5]));
    return cols;
  }
  std::set<std::string> Names(const std::string& type) const {
    std::set<std::string> names;
    for (const auto& r : Rows("SELECT name FROM sqlite_master WHERE type='" + type +
                              "' AND name NOT LIKE 'sqlite_%'"))
      names.insert(r[0]);
    return names;
  }

  static std::string TextOf(sqlite3_stmt* st, int i) {
    switch (sqlite3_column_type(st, i)) {
      case SQLITE_NULL:
        return "<null>";
      case SQLITE_BLOB: {
        const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(st, i));
        return "x" + Hex(std::vector<uint8_t>(p, p + sqlite3_column_bytes(st, i)));
      }
      case SQLITE_FLOAT: {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", sqlite3_column_double(st, i));
        return buf;
      }
      default:
        return reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    }
  }
  static std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
      out.push_back(kDigits[b >> 4]);
      out.push_back(kDigits[b & 15]);
    }
    return out;
  }

 private:
  Db() = default;
  sqlite3* db_ = nullptr;
};

fs::path DatabasePath(const GeneratedBackup& b, const std::string& name) {
  return b.folder / b.key["databases"][name]["backup_path"].get<std::string>();
}

// The reference layouts of each era's databases. callhistory.sql holds the call table and the
// iOS 9 call record side by side, so it is not asked to be complete.
std::map<std::string, std::vector<std::string>> ReferenceFiles(const std::string& era,
                                                               const std::string& addressBook) {
  std::map<std::string, std::vector<std::string>> files;
  const bool old = era == "ios6" || era == "ios9";
  files["sms"] = {era == "ios6"    ? "sms_ios6.sql"
                  : era == "ios9"  ? "sms_ios9.sql"
                  : era == "ios10" ? "sms_ios10.sql"
                  : era == "ios13" ? "device/sms_ios13.sql"
                  : era == "ios14" ? "device/sms_ios14.sql"
                                   : "sms_ios16_17.sql"};
  files["addressbook"] = {addressBook == "abperson" ? "device/addressbook_ios4_5.sql"
                          : old                     ? "addressbook_ios6_9.sql"
                                                    : "device/addressbook_ios15.sql"};
  files["callhistory"] = {era == "ios13"   ? "device/callhistory_ios13.sql"
                          : era == "ios14" ? "device/callhistory_ios14.sql"
                          : era == "ios17" ? "device/callhistory_ios17.sql"
                                           : "callhistory.sql"};
  if (era == "ios6") files["notes"] = {"notes_legacy.sql"};
  if (era == "ios9") files["notes"] = {"device/notes_legacy_ios8.sql"};
  files["whatsapp"] = {era == "ios6" || era == "ios9" || era == "ios10"
                           ? "whatsapp_chatstorage.sql"
                           : "device/whatsapp_chatstorage_2023.sql"};
  // iOS 13 and later: the two tables of the iOS 14 file in place of iOS 8's (LaterCalendarTable).
  files["calendar"] = {"device/calendar_ios8.sql"};
  // The Notes app's store from iOS 9 on, in the layout of its phone generation.
  if (era != "ios6")
    files["notestore"] = {era == "ios14"   ? "device/notestore_ios14.sql"
                          : era == "ios17" ? "device/notestore_ios17.sql"
                                           : "device/notestore_older.sql"};
  files["safari_bookmarks"] = {"device/safari_bookmarks_ios8.sql"};
  // From iOS 13 on, the Reminders app's stores: the layout transcribed from public descriptions.
  if (!old && era != "ios10")
    files["reminders"] = files["reminders_local"] = {"reminders_ios14.sql"};
  return files;
}

// The calendar tables an iOS 14 phone wrote, which the eras from iOS 13 on use instead of
// iOS 8's; the reference has only those two of that database.
bool LaterCalendarTable(const std::string& era, const std::string& database,
                        const std::string& table) {
  return database == "calendar" && era != "ios6" && era != "ios9" && era != "ios10" &&
         (table == "CalendarItem" || table == "Participant");
}

// The iOS 10 call record exists in the reference only as its column list ("0 Z_PK, 1 Z_ENT,
// ..., 12 ZDATE TIMESTAMP, ..."): names in order, and the types it states.
std::vector<std::pair<std::string, std::string>> Ios10CallRecordColumns() {
  const auto bytes = ReadBytes(fs::path(QM_SCHEMA_DIR) / "callhistory.sql");
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::string line, list;
  bool inBlock = false;
  while (std::getline(in, line)) {
    if (line.find("iOS 10.3.3 and 11.2") != std::string::npos) {
      inBlock = true;
      continue;
    }
    if (!inBlock) continue;
    if (std::regex_search(line, std::regex(R"(^--\s+\d+ )"))) {
      list += line.substr(2) + ",";
    } else if (!list.empty()) {
      break;
    }
  }
  std::vector<std::pair<std::string, std::string>> columns;
  const std::regex item(R"(\s*(\d+) (\w+)([^,]*),)");
  for (std::sregex_iterator it(list.begin(), list.end(), item), end; it != end; ++it) {
    EXPECT_EQ(std::stoul((*it)[1]), columns.size());
    std::string type = (*it)[3];
    type = std::regex_replace(type, std::regex(R"(^\s+|\s+$| UNIQUE)"), "");
    columns.emplace_back((*it)[2], type);
  }
  return columns;
}

TEST(Eras, TablesEqualTheReferenceLayouts) {
  for (const auto& era : kEras) {
    const GeneratedBackup& b = EraBackup(era);
    const auto references = ReferenceFiles(era, "fts");
    std::set<std::string> databases;
    for (const auto& [name, entry] : b.key["databases"].items())
      databases.insert(name);
    std::set<std::string> want;
    for (const auto& [name, files] : references)
      want.insert(name);
    EXPECT_EQ(databases, want) << era;
    for (const auto& [name, files] : references) {
      SCOPED_TRACE(era + " " + name);
      const Db db(DatabasePath(b, name));
      EXPECT_EQ(db.One("PRAGMA integrity_check"), "ok");
      EXPECT_EQ(db.One("PRAGMA page_size"), "4096");
      const auto ref = Db::Reference(files);
      for (const auto& table : db.Names("table")) {
        SCOPED_TRACE(table);
        if (era == "ios10" && table == "ZCALLRECORD") {
          const Columns got = db.TableColumns(table);
          const auto listed = Ios10CallRecordColumns();
          ASSERT_EQ(got.size(), listed.size());
          EXPECT_EQ(listed.size(), 21u);
          for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(std::get<0>(got[i]), listed[i].first);
            if (!listed[i].second.empty()) {
              EXPECT_EQ(std::get<1>(got[i]), listed[i].second);
            }
          }
          continue;
        }
        const Columns expected =
            LaterCalendarTable(era, name, table)
                ? Db::Reference({"device/calendar_ios14.sql"})->TableColumns(table)
                : ref->TableColumns(table);
        ASSERT_FALSE(expected.empty()) << "table missing from the reference";
        EXPECT_EQ(db.TableColumns(table), expected);
      }
      if (name != "callhistory" || files[0] != "callhistory.sql") {
        EXPECT_EQ(db.Names("table"), ref->Names("table"));
        EXPECT_EQ(db.Names("trigger"), ref->Names("trigger"));
      }
    }
    // The facts the eras are about, by position.
    const Db sms(DatabasePath(b, "sms"));
    EXPECT_EQ(sms.TableColumns("message").size(),
              b.key["generator"]["message_columns"].get<size_t>());
  }
}

TEST(Eras, TheAddressBookWithoutSearchTableHoldsPeopleOnlyInABPerson) {
  Options o = ForEra("ios6");
  o.profile = "tiny";
  o.seed = 5;
  o.addressBook = "abperson";
  const GeneratedBackup b = Generated(o, "era-ios6-abperson");
  const Db db(DatabasePath(b, "addressbook"));
  const auto ref = Db::Reference(ReferenceFiles("ios6", "abperson")["addressbook"]);
  EXPECT_EQ(db.Names("table"), ref->Names("table"));
  for (const auto& table : db.Names("table"))
    EXPECT_EQ(db.TableColumns(table), ref->TableColumns(table)) << table;
  EXPECT_FALSE(db.Names("table").contains("ABPersonFullTextSearch_content"));
  // Every contact the key expects is an ABPerson row with its numbers in ABMultiValue.
  for (const json& c : b.key["expected"]["contacts"]) {
    EXPECT_EQ(c["table"], "ABPerson");
    if (c["deleted"].get<bool>()) continue;
    std::vector<std::string> phones;
    for (const auto& r : db.Rows("SELECT value FROM ABMultiValue WHERE record_id=? AND property=3 "
                                 "ORDER BY identifier",
                                 {c["row_id"].dump()}))
      phones.push_back(r[0]);
    EXPECT_EQ(json(phones), c["phones"]);
  }
  EXPECT_EQ(b.key["generator"]["layouts"]["content_columns"], 0);
}

// The key lists exactly the live rows the library returns, with the same values; rows it marks
// deleted are gone, and no table holds a live row the key does not list.
TEST(Eras, KeyRowsAgreeWithTheLibrary) {
  for (const auto& era : kEras) {
    const GeneratedBackup& b = EraBackup(era);
    for (const auto& [name, entry] : b.key["databases"].items()) {
      const Db db(DatabasePath(b, name));
      for (const auto& [table, t] : entry["tables"].items()) {
        SCOPED_TRACE(era + " " + name + "." + table);
        std::string cols;
        for (const auto& c : t["columns"])
          cols += ", \"" + c.get<std::string>() + "\"";
        const std::string sql = "SELECT rowid" + cols + " FROM \"" + table + "\" WHERE rowid=?";
        size_t live = 0;
        for (const auto& row : t["rows"]) {
          const auto got = db.Rows(sql, {row["rowid"].dump()});
          if (row.value("deleted", false)) {
            EXPECT_TRUE(got.empty()) << "deleted row " << row["rowid"] << " is still live";
            continue;
          }
          ++live;
          ASSERT_EQ(got.size(), 1u) << "live row " << row["rowid"] << " is missing";
          for (size_t i = 0; i < row["values"].size(); ++i) {
            const json& v = row["values"][i];
            const std::string& g = got[0][i + 1];
            if (v.is_null()) {
              EXPECT_EQ(g, "<null>");
            } else if (v.is_string()) {
              EXPECT_EQ(g, v.get<std::string>());
            } else if (v.is_number_integer()) {
              EXPECT_EQ(std::stoll(g), v.get<int64_t>());
            } else if (v.is_number_float()) {
              EXPECT_DOUBLE_EQ(std::stod(g), v.get<double>());
            } else {
              EXPECT_EQ(g, "x" + v["hex"].get<std::string>());
            }
          }
        }
        EXPECT_EQ(std::to_string(live), db.One("SELECT count(*) FROM \"" + table + "\""));
      }
    }
  }
}

// Every era holds deleted rows in every database, and some of them whole in the file, the wide
// modern message rows included.
TEST(Eras, EveryDatabaseHoldsDeletedRowsSomeOfThemWhole) {
  for (const auto& era : kEras) {
    const GeneratedBackup& b = EraBackup(era);
    for (const auto& [name, entry] : b.key["databases"].items()) {
      int deleted = 0, whole = 0;
      const auto bytes = ReadBytes(DatabasePath(b, name));
      for (const auto& [table, t] : entry["tables"].items()) {
        for (const auto& row : t["rows"]) {
          if (!row.value("deleted", false)) continue;
          ++deleted;
          if (!row["intact"].is_boolean()) continue;
          bool all = true;
          for (const auto& n : row["needles"])
            all = all && Contains(bytes, FromHex(n.get<std::string>()));
          EXPECT_EQ(all, row["intact"].get<bool>()) << era << " " << table << " " << row["rowid"];
          whole += all ? 1 : 0;
        }
      }
      EXPECT_GT(deleted, 0) << era << " " << name;
      EXPECT_GT(whole, 0) << era << " " << name;
    }
    int wholeMessages = 0;
    for (const json& m : b.key["expected"]["messages"])
      wholeMessages += m["deleted"].get<bool>() && m["intact"] == true ? 1 : 0;
    EXPECT_GT(wholeMessages, 0) << era;
  }
}

// The row of the key (live or deleted) that an expected record names.
const json& KeyRow(const GeneratedBackup& b, const std::string& database, const json& record) {
  for (const json& row :
       b.key["databases"][database]["tables"][record["table"].get<std::string>()]["rows"]) {
    if (row["rowid"] == record["row_id"]) return row;
  }
  static const json none;
  ADD_FAILURE() << "no key row for " << record.dump();
  return none;
}

json KeyValue(const GeneratedBackup& b, const std::string& database, const json& record,
              const std::string& column) {
  const json& table = b.key["databases"][database]["tables"][record["table"].get<std::string>()];
  const auto& columns = table["columns"];
  const json& row = KeyRow(b, database, record);
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i] == column) return row["values"][i];
  }
  ADD_FAILURE() << "column " << column << " not in the key";
  return nullptr;
}

// The expected records say what the stored rows mean; here each is checked against the rows
// the library reads (live) or the key recorded before the delete (deleted).
TEST(Eras, ExpectedMessagesAgreeWithTheRows) {
  for (const auto& era : kEras) {
    const GeneratedBackup& b = EraBackup(era);
    const Db db(DatabasePath(b, "sms"));
    const Db book(DatabasePath(b, "addressbook"));
    const bool ns = b.key["generator"]["layouts"]["message_dates"] == "nanoseconds";
    const int64_t backup = b.key["device"]["last_backup_unix"].get<int64_t>();
    int fromArchive = 0, placeholders = 0, mailContacts = 0;
    for (const json& m : b.key["expected"]["messages"]) {
      SCOPED_TRACE(era + " message " + m["row_id"].dump());
      EXPECT_EQ(m["date_raw"], KeyValue(b, "sms", m, "date"));
      const int64_t raw = m["date_raw"].get<int64_t>();
      EXPECT_EQ(raw > 100000000000LL, ns);
      EXPECT_EQ(m["date_unix"].get<int64_t>(), (ns ? raw / 1000000000 : raw) + 978307200);
      EXPECT_LT(m["date_unix"].get<int64_t>(), backup);
      EXPECT_GT(m["date_unix"].get<int64_t>(), backup - 2 * 365 * 86400);
      EXPECT_EQ(m["is_from_me"].get<bool>() ? 1 : 0, KeyValue(b, "sms", m, "is_from_me"));
      if (m["contact"].is_object() && !m["contact"]["deleted"].get<bool>()) {
        const auto name = book.Rows(
            "SELECT ifnull(First, ''), ifnull(Last, '') FROM ABPerson "
            "WHERE ROWID=?",
            {m["contact"]["row_id"].dump()});
        ASSERT_EQ(name.size(), 1u);
        EXPECT_EQ(name[0][0], m["contact"]["first"].get<std::string>());
        EXPECT_EQ(name[0][1], m["contact"]["last"].get<std::string>());
        if (m["address"].get<std::string>().find('@') != std::string::npos) {
          EXPECT_EQ(book.One("SELECT count(*) FROM ABMultiValue WHERE record_id=? AND property=4 "
                             "AND value=?",
                             {m["contact"]["row_id"].dump(), m["address"].get<std::string>()}),
                    "1");
          ++mailContacts;
        }
      }
      if (m["deleted"].get<bool>()) {
        EXPECT_TRUE(db.Rows("SELECT 1 FROM message WHERE ROWID=?", {m["row_id"].dump()}).empty());
        continue;
      }
      const auto row = db.Rows(
          "SELECT m.text, h.id, m.handle_id FROM message m LEFT JOIN handle h ON h.ROWID = "
          "m.handle_id WHERE m.ROWID=?",
          {m["row_id"].dump()});
      ASSERT_EQ(row.size(), 1u);
      EXPECT_EQ(m["address"].is_null() ? "<null>" : m["address"].get<std::string>(), row[0][1]);
      std::vector<std::string> files;
      for (const auto& r : db.Rows("SELECT a.filename FROM message_attachment_join j JOIN "
                                   "attachment a ON a.ROWID = j.attachment_id WHERE j.message_id=? "
                                   "ORDER BY j.rowid",
                                   {m["row_id"].dump()}))
        files.push_back(r[0]);
      EXPECT_EQ(json(files), m["attachments"]);
      const std::vector<uint8_t> body =
          db.Blob("SELECT attributedBody FROM message WHERE ROWID=?", m["row_id"].get<int64_t>());
      if (m["text_source"] == "text") {
        EXPECT_EQ(row[0][0], m["text"].get<std::string>());
      } else if (m["text_source"] == "attributedBody") {
        EXPECT_EQ(row[0][0], "<null>");
        ++fromArchive;
      } else {
        EXPECT_TRUE(m["text"].is_null());
        EXPECT_EQ(row[0][0], "<null>");
      }
      if (!body.empty()) {
        const ArchivedText archived = ReadArchivedText(body);
        ASSERT_TRUE(archived.ok) << archived.error;
        EXPECT_EQ(archived.text, m["text"].get<std::string>());
      }
      if (m["text"] == "\xEF\xBF\xBC") ++placeholders;
    }
    EXPECT_GT(mailContacts, 0) << era;
    if (era == "ios17") {
      EXPECT_GT(fromArchive, 20) << "most ios17 texts only in the archive";
    }
    if (era == "ios13" || era == "ios14" || era == "ios17") {
      EXPECT_EQ(placeholders, 1) << era;
    }
  }
}

TEST(Eras, ExpectedCallsContactsNotesAndChatsAgreeWithTheRows) {
  for (const auto& era : kEras) {
    const GeneratedBackup& b = EraBackup(era);
    {
      const Db db(DatabasePath(b, "callhistory"));
      const bool coreData = b.key["generator"]["calls"] == "zcallrecord";
      std::set<std::string> flags;
      for (const json& c : b.key["expected"]["calls"]) {
        SCOPED_TRACE(era + " call " + c["row_id"].dump());
        EXPECT_EQ(c["date_raw"], KeyValue(b, "callhistory", c, coreData ? "ZDATE" : "date"));
        const json stored = KeyValue(b, "callhistory", c, coreData ? "ZADDRESS" : "address");
        if (c["address"].is_null()) {
          EXPECT_TRUE(stored.is_null());
        } else if (c["address_stored_as"] == "blob") {
          const std::string a = c["address"];
          EXPECT_EQ(stored["hex"], Db::Hex(std::vector<uint8_t>(a.begin(), a.end())));
        } else {
          EXPECT_EQ(stored, c["address"]);
        }
        if (coreData) {
          EXPECT_EQ(KeyValue(b, "callhistory", c, "ZORIGINATED"),
                    c["direction"] == "outgoing" ? 1 : 0);
          EXPECT_EQ(c["duration_raw"], KeyValue(b, "callhistory", c, "ZDURATION"));
        } else {
          const int64_t f = KeyValue(b, "callhistory", c, "flags").get<int64_t>();
          EXPECT_EQ(f & 1, c["direction"] == "outgoing" ? 1 : 0);
          flags.insert(std::to_string(f));
        }
      }
      if (!coreData) {
        for (const char* f : {"4", "5", "16", "17", "1048580"})
          EXPECT_TRUE(flags.contains(f)) << f;
      }
    }
    {
      const Db db(DatabasePath(b, "addressbook"));
      for (const json& c : b.key["expected"]["contacts"]) {
        SCOPED_TRACE(era + " contact " + c["row_id"].dump());
        if (c["deleted"].get<bool>()) {
          EXPECT_TRUE(
              db.Rows("SELECT 1 FROM ABPerson WHERE ROWID=?", {c["row_id"].dump()}).empty());
          continue;
        }
        std::vector<std::string> phones;
        for (const auto& r : db.Rows("SELECT value FROM ABMultiValue WHERE record_id=? AND "
                                     "property=3 ORDER BY identifier",
                                     {c["row_id"].dump()}))
          phones.push_back(r[0]);
        EXPECT_EQ(json(phones), c["phones"]);
        // The search table's phone text holds each number whole, then its other spellings.
        const std::string text = db.One(
            "SELECT Phone FROM ABPersonFullTextSearch_content c JOIN ABPersonFullTextSearch f ON "
            "f.docid = c.docid WHERE c.docid=?",
            {c["row_id"].dump()});
        for (const auto& p : phones)
          EXPECT_NE(text.find(p + " "), std::string::npos) << p;
      }
    }
    if (b.key["databases"].contains("notes")) {
      const Db db(DatabasePath(b, "notes"));
      for (const json& n : b.key["expected"]["notes"]) {
        if (n["deleted"].get<bool>()) continue;
        const auto row = db.Rows(
            "SELECT n.ZTITLE, b.ZCONTENT, b.ZOWNER FROM ZNOTE n LEFT JOIN ZNOTEBODY b ON b.Z_PK = "
            "n.ZBODY WHERE n.Z_PK=?",
            {n["row_id"].dump()});
        ASSERT_EQ(row.size(), 1u);
        EXPECT_EQ(row[0][0], n["title"].get<std::string>());
        if (!n["body"]["deleted"].get<bool>()) {
          EXPECT_EQ(row[0][1], n["body"]["html"].get<std::string>());
          EXPECT_EQ(row[0][2], n["row_id"].dump());
        }
        EXPECT_EQ(n["date_raw"], KeyValue(b, "notes", n, "ZMODIFICATIONDATE"));
      }
    }
    {
      const Db db(DatabasePath(b, "whatsapp"));
      int pictures = 0, memberMessages = 0;
      for (const json& w : b.key["expected"]["whatsapp"]) {
        SCOPED_TRACE(era + " whatsapp " + w["row_id"].dump());
        EXPECT_EQ(w["date_raw"], KeyValue(b, "whatsapp", w, "ZMESSAGEDATE"));
        if (w["deleted"].get<bool>()) continue;
        const auto row = db.Rows(
            "SELECT m.ZTEXT, i.ZMEDIALOCALPATH, i.ZTITLE, g.ZCONTACTNAME, s.ZPARTNERNAME FROM "
            "ZWAMESSAGE m LEFT JOIN ZWAMEDIAITEM i ON i.Z_PK = m.ZMEDIAITEM LEFT JOIN "
            "ZWAGROUPMEMBER g ON g.Z_PK = m.ZGROUPMEMBER JOIN ZWACHATSESSION s ON s.Z_PK = "
            "m.ZCHATSESSION WHERE m.Z_PK=?",
            {w["row_id"].dump()});
        ASSERT_EQ(row.size(), 1u);
        EXPECT_EQ(row[0][0], w["text"].is_null() ? "<null>" : w["text"].get<std::string>());
        EXPECT_EQ(row[0][1],
                  w["media_path"].is_null() ? "<null>" : w["media_path"].get<std::string>());
        EXPECT_EQ(row[0][4], w["chat_title"].get<std::string>());
        if (!w["member_id"].is_null()) {
          EXPECT_EQ(row[0][3], w["sender_name"].get<std::string>().empty()
                                   ? "<null>"
                                   : w["sender_name"].get<std::string>());
          ++memberMessages;
        }
        if (w["message_type"] == 1 && w["caption"].is_null()) {
          EXPECT_EQ(row[0][2], "<null>");  // a picture without a title
          ++pictures;
        }
      }
      EXPECT_GT(pictures, 0) << era;
      EXPECT_GT(memberMessages, 0) << era;
    }
  }
}

// WhatsApp's store and media sit in its app folder up to iOS 9 and in its app group from iOS 10;
// every live media item's file is in the backup under the media root of the era.
TEST(Eras, WhatsAppStoreAndMediaSitInTheEraDomain) {
  for (const auto& era : kEras) {
    const GeneratedBackup& b = EraBackup(era);
    const bool group = era != "ios6" && era != "ios9";
    const json& store = b.key["databases"]["whatsapp"];
    EXPECT_EQ(store["domain"], group ? "AppDomainGroup-group.net.whatsapp.WhatsApp.shared"
                                     : "AppDomain-net.whatsapp.WhatsApp");
    EXPECT_EQ(store["relative_path"],
              group ? "ChatStorage.sqlite" : "Documents/ChatStorage.sqlite");
    std::map<std::string, const json*> media;
    for (const json& m : b.key["media"])
      media[m["domain"].get<std::string>() + "-" + m["relative_path"].get<std::string>()] = &m;
    int found = 0;
    for (const json& w : b.key["expected"]["whatsapp"]) {
      if (w["media_path"].is_null()) continue;
      const std::string k = store["domain"].get<std::string>() + "-" +
                            (group ? "Message/" : "Library/") + w["media_path"].get<std::string>();
      if (w["deleted"].get<bool>()) {
        EXPECT_FALSE(media.contains(k)) << k;
        continue;
      }
      ASSERT_TRUE(media.contains(k)) << k;
      EXPECT_EQ((*media[k])["category"], "whatsapp_attachment");
      EXPECT_TRUE(fs::exists(b.folder / (*media[k])["backup_path"].get<std::string>()));
      ++found;
    }
    EXPECT_GT(found, 0) << era;
  }
}

TEST(Eras, ManifestAndDeviceFollowTheEra) {
  const std::map<std::string, std::string> versions = {{"ios6", "6."},   {"ios9", "9."},
                                                       {"ios10", "10."}, {"ios13", "13."},
                                                       {"ios14", "14."}, {"ios17", "17."}};
  for (const auto& era : kEras) {
    const GeneratedBackup& b = EraBackup(era);
    const bool db = era != "ios6" && era != "ios9";
    EXPECT_EQ(b.key["generator"]["manifest"], db ? "db" : "mbdb") << era;
    EXPECT_EQ(b.key["generator"]["layout"], db ? "two-level" : "flat") << era;
    EXPECT_TRUE(fs::exists(b.folder / (db ? "Manifest.db" : "Manifest.mbdb"))) << era;
    EXPECT_EQ(b.key["device"]["product_version"].get<std::string>().rfind(versions.at(era), 0), 0u);
  }
}

// The published sample of an archived attributed string ("Fesker", made on a Mac with the
// immutable classes) is what the writer makes of the same text and attribute.
TEST(Typedstream, TheWriterMakesThePublishedSample) {
  // As published (hex dump of an NSArchiver archive, "NeXT/Apple typedstream data, little
  // endian, version 4, system 1000").
  const std::string dump =
      "04 0B 73 74 72 65 61 6D 74 79 70 65 64 81 E8 03 84 01 40 84 84 84 12 4E 53 41 74 74 72 69"
      " 62 75 74 65 64 53 74 72 69 6E 67 00 84 84 08 4E 53 4F 62 6A 65 63 74 00 85 92 84 84 84 08"
      " 4E 53 53 74 72 69 6E 67 01 94 84 01 2B 06 46 65 73 6B 65 72 86 84 02 69 49 01 06 92 84 84"
      " 84 0C 4E 53 44 69 63 74 69 6F 6E 61 72 79 00 94 84 01 69 01 92 84 96 96 1D 5F 5F 6B 49 4D"
      " 4D 65 73 73 61 67 65 50 61 72 74 41 74 74 72 69 62 75 74 65 4E 61 6D 65 86 92 84 84 84 08"
      " 4E 53 4E 75 6D 62 65 72 00 84 84 07 4E 53 56 61 6C 75 65 00 94 84 01 2A 84 99 99 00 86 86"
      " 86";
  std::string lower;
  for (char c : dump) {
    if (c != ' ') lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  const Blob made = ArchivedAttributedString(
      "Fesker", {{"__kIMMessagePartAttributeName", int64_t{0}}}, ArchiveClasses::kImmutable);
  EXPECT_EQ(Db::Hex(made), lower);
}

// Phone-shaped archives of texts of every length class read back whole, with their run over the
// whole text in UTF-16 units and their attributes.
TEST(Typedstream, ArchivesReadBackWithTheirTextRunAndAttributes) {
  const std::vector<std::string> texts = {
      "",
      "Ok \xF0\x9F\x91\x8D",
      "\xEF\xBF\xBC",
      std::string(127, 'a'),
      std::string(128, 'b'),
      std::string(40000, 'c') + "\xC3\xA9",
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text.size());
    const Blob blob = ArchivedAttributedString(
        text, {{"__kIMMessagePartAttributeName", int64_t{0}},
               {"__kIMFileTransferGUIDAttributeName", std::string("at_0_1234")},
               {"__kIMBaseWritingDirectionAttributeName", int64_t{-1}}});
    const ArchivedText got = ReadArchivedText(blob);
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_EQ(got.rootClass, "NSMutableAttributedString");
    EXPECT_EQ(got.text, text);
    EXPECT_EQ(got.runLength, Utf16Length(text));
    EXPECT_EQ(got.attributes.at("__kIMMessagePartAttributeName"), "0");
    EXPECT_EQ(got.attributes.at("__kIMFileTransferGUIDAttributeName"), "at_0_1234");
    EXPECT_EQ(got.attributes.at("__kIMBaseWritingDirectionAttributeName"), "-1");
  }
  // The reader is strict: a cut archive or a stray byte at its end is not one.
  Blob blob = ArchivedAttributedString("cut", {{"__kIMMessagePartAttributeName", int64_t{0}}});
  Blob longer = blob;
  longer.push_back(0);
  blob.pop_back();
  EXPECT_FALSE(ReadArchivedText(blob).ok);
  EXPECT_FALSE(ReadArchivedText(longer).ok);
}

TEST(Eras, SameSeedGivesTheSameBytes) {
  for (const std::string era : {"ios6", "ios17"}) {
    Options o = ForEra(era);
    o.profile = "tiny";
    o.seed = 5;
    const GeneratedBackup again = Generated(o, "era-again-" + era);
    const GeneratedBackup& first = EraBackup(era);
    EXPECT_EQ(again.key["databases"], first.key["databases"]);
    EXPECT_EQ(again.key["expected"], first.key["expected"]);
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(first.folder)) {
      if (!entry.is_regular_file()) continue;
      const auto rel = fs::relative(entry.path(), first.folder);
      EXPECT_EQ(ReadBytes(entry.path()), ReadBytes(again.folder / rel)) << rel;
      ++files;
    }
    EXPECT_GT(files, 40);
  }
}

// With --encrypt an era's backup is replaced by its encrypted twin, which the decryption tool's
// library turns back into the plain backup's files, byte for byte.
TEST(Eras, EncryptedBackupsDecryptToThePlainTwin) {
  for (const std::string era : {"ios6", "ios17"}) {
    SCOPED_TRACE(era);
    Options o = ForEra(era);
    o.profile = "tiny";
    o.seed = 5;
    qm::EncryptOptions enc;
    enc.password = "era secret";
    enc.dpIterations = enc.iterations = 10;
    o.afterWrite = [enc](const fs::path& folder, json& key) {
      std::string error;
      if (qm::EncryptBackupInPlace(folder.string(), enc, &error) != 0)
        throw std::runtime_error(error);
      key["device"]["encrypted"] = true;
    };
    const GeneratedBackup encrypted = Generated(o, "era-encrypted-" + era);
    const GeneratedBackup& plain = EraBackup(era);
    EXPECT_EQ(encrypted.key["databases"], plain.key["databases"]);
    const fs::path out = encrypted.folder.parent_path() / ("era-decrypted-" + era);
    std::ostringstream log;
    qm::DecryptSummary summary;
    ASSERT_EQ(qm::DecryptBackupFolder(encrypted.folder.string(), out.string(), "era secret", log,
                                      &summary),
              0)
        << log.str();
    int files = 0;
    for (const json& m : plain.key["manifest"]) {
      if (m["kind"] != "file") continue;
      EXPECT_EQ(ReadBytes(out / m["file_id"].get<std::string>()),
                ReadBytes(plain.folder / m["backup_path"].get<std::string>()))
          << m["relative_path"];
      ++files;
    }
    EXPECT_EQ(summary.filesDecrypted, static_cast<size_t>(files));
  }
}

// The hostile texts are planted into the eras' stores, whatever their layout: the call table
// and the 25-column search table with notes (ios6), the 26-column one without notes and the
// address book's triggers (ios17).
TEST(Eras, HostileNamesApplyToEveryLayout) {
  for (const std::string era : {"ios6", "ios17"}) {
    SCOPED_TRACE(era);
    const GeneratedBackup& b = EraBackup(era);
    const fs::path copy = b.folder.parent_path() / ("era-hostile-" + era);
    fs::copy(b.folder, copy, fs::copy_options::recursive);
    ASSERT_NO_THROW(ApplyHostile("names-hostile", copy, b.key));
    const Db sms(copy / b.key["databases"]["sms"]["backup_path"].get<std::string>());
    EXPECT_EQ(sms.One("SELECT text FROM message ORDER BY ROWID LIMIT 1"), HostileTexts()[0]);
    const Db book(copy / b.key["databases"]["addressbook"]["backup_path"].get<std::string>());
    EXPECT_EQ(book.One("SELECT First FROM ABPerson ORDER BY ROWID LIMIT 1"), HostileTexts()[0]);
  }
}

TEST(Eras, RefuseOptionsThatDoNotFit) {
  const fs::path root = EraBackup("ios17").folder.parent_path();
  Options o = ForEra("ios17");
  o.out = root / "abperson-ios17";
  o.addressBook = "abperson";
  EXPECT_THROW(Generate(o), std::invalid_argument);
  o = ForEra("ios6");
  o.out = root / "bad-book";
  o.addressBook = "vcard";
  EXPECT_THROW(Generate(o), std::invalid_argument);
}

}  // namespace
}  // namespace qm::mkbackup::testing
