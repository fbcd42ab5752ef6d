// The generated databases, checked with the SQLite library and against the reference table
// layouts in tests/data/ios-schemas.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <set>

#include "platform/utf.h"
#include "tests/mkbackup/generated_backup.h"
#include "tools/mkbackup/record_encoding.h"

namespace qm::mkbackup::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// (name, type, notnull, default, pk) of every column.
using Columns = std::vector<std::tuple<std::string, std::string, int, std::string, int>>;

std::string Text(sqlite3_stmt* st, int i) {
  const auto* p = sqlite3_column_text(st, i);
  return p ? reinterpret_cast<const char*>(p) : "<null>";
}

Columns TableColumns(sqlite3* db, const std::string& table) {
  Columns cols;
  sqlite3_stmt* st = nullptr;
  const std::string sql = "PRAGMA table_info(\"" + table + "\")";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return cols;
  while (sqlite3_step(st) == SQLITE_ROW) {
    cols.emplace_back(Text(st, 1), Text(st, 2), sqlite3_column_int(st, 3), Text(st, 4),
                      sqlite3_column_int(st, 5));
  }
  sqlite3_finalize(st);
  return cols;
}

std::vector<std::string> Tables(sqlite3* db) {
  std::vector<std::string> names;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT name FROM sqlite_master WHERE type='table' AND name!='sqlite_sequence'"
                     " ORDER BY name",
                     -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW)
    names.push_back(Text(st, 0));
  sqlite3_finalize(st);
  return names;
}

std::string QueryText(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  std::string out;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW) {
    out = Text(st, 0);
  }
  sqlite3_finalize(st);
  return out;
}

struct Db {
  sqlite3* db = nullptr;
  explicit Db(const fs::path& path) {
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  }
  explicit Db(const char* memory) { sqlite3_open(memory, &db); }
  ~Db() { sqlite3_close(db); }
};

fs::path DatabasePath(const GeneratedBackup& b, const std::string& name) {
  return b.folder / b.key["databases"][name]["backup_path"].get<std::string>();
}

TEST(GeneratedDatabases, OpenAndPassIntegrityCheckWithPhoneSettings) {
  for (const auto* b : BothBackups()) {
    for (const auto& [name, entry] : b->key["databases"].items()) {
      SCOPED_TRACE(name);
      Db db(DatabasePath(*b, name));
      EXPECT_EQ(QueryText(db.db, "PRAGMA integrity_check"), "ok");
      EXPECT_EQ(QueryText(db.db, "PRAGMA page_size"), "4096");
      EXPECT_EQ(QueryText(db.db, "PRAGMA auto_vacuum"), "0");
      EXPECT_FALSE(fs::exists(DatabasePath(*b, name).string() + "-journal"));
    }
    Db sms(DatabasePath(*b, "sms"));
    EXPECT_NE(QueryText(sms.db, "PRAGMA freelist_count"), "0") << "whole pages were freed";
  }
}

// A phone stores well-formed UTF-8 in every text column, cut texts (note summaries) included.
TEST(GeneratedDatabases, EveryTextIsWellFormedUtf8) {
  for (const auto* b : BothBackups()) {
    for (const auto& [name, entry] : b->key["databases"].items()) {
      Db db(DatabasePath(*b, name));
      for (const std::string& table : Tables(db.db)) {
        const size_t columns = TableColumns(db.db, table).size();
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db.db, ("SELECT * FROM \"" + table + "\"").c_str(), -1, &st,
                                     nullptr),
                  SQLITE_OK);
        while (sqlite3_step(st) == SQLITE_ROW) {
          for (int i = 0; i < static_cast<int>(columns); ++i) {
            if (sqlite3_column_type(st, i) != SQLITE_TEXT) continue;
            const std::string_view text(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                        static_cast<size_t>(sqlite3_column_bytes(st, i)));
            EXPECT_TRUE(IsValidUtf8(text)) << name << "." << table << " column " << i;
          }
        }
        sqlite3_finalize(st);
      }
    }
  }
}

// Column counts and the columns at the positions the record decoders read.
TEST(GeneratedDatabases, TablesHaveTheColumnsAtTheDecodedPositions) {
  struct Case {
    const char* database;
    const char* table;
    size_t columns;
    std::map<size_t, const char*> at;
  };
  const std::vector<Case> common = {
      {"sms", "handle", 5, {{1, "id"}}},
      {"sms", "attachment", 0, {{4, "filename"}}},
      {"sms", "message_attachment_join", 2, {{0, "message_id"}, {1, "attachment_id"}}},
      {"addressbook",
       "ABPersonFullTextSearch_content",
       25,
       {{1, "c0First"},
        {2, "c1Last"},
        {7, "c6Organization"},
        {16, "c15Phone"},
        {17, "c16Email"},
        {18, "c17Address"},
        {19, "c18SocialProfile"},
        {20, "c19URL"}}},
      {"notes", "ZNOTE", 19, {{11, "ZINTEGERID"}, {13, "ZMODIFICATIONDATE"}, {14, "ZTITLE"}}},
      {"notes", "ZNOTEBODY", 7, {{3, "ZOWNER"}, {4, "ZCONTENT"}}},
      {"whatsapp",
       "ZWAMESSAGE",
       34,
       {{12, "ZISFROMME"},
        {19, "ZCHATSESSION"},
        {20, "ZGROUPMEMBER"},
        {22, "ZMEDIAITEM"},
        {25, "ZMESSAGEDATE"},
        {32, "ZTEXT"}}},
      {"whatsapp", "ZWACHATSESSION", 25, {{20, "ZCONTACTJID"}, {23, "ZPARTNERNAME"}}},
      {"whatsapp",
       "ZWAGROUPMEMBER",
       13,
       {{7, "ZCHATSESSION"}, {10, "ZCONTACTNAME"}, {12, "ZMEMBERJID"}}},
      {"whatsapp", "ZWAMEDIAITEM", 24, {{18, "ZMEDIALOCALPATH"}}},
  };
  for (const auto* b : BothBackups()) {
    std::vector<Case> cases = common;
    cases.push_back({"sms",
                     "message",
                     static_cast<size_t>(b->options.messageColumns),
                     {{2, "text"}, {5, "handle_id"}, {15, "date"}, {21, "is_from_me"}}});
    if (b->options.calls == CallStore::kCall) {
      cases.push_back({"callhistory",
                       "call",
                       13,
                       {{1, "address"}, {2, "date"}, {3, "duration"}, {4, "flags"}}});
    } else {
      cases.push_back({"callhistory",
                       "ZCALLRECORD",
                       17,
                       {{8, "ZORIGINATED"}, {10, "ZDATE"}, {11, "ZDURATION"}, {12, "ZADDRESS"}}});
    }
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.database) + "." + c.table);
      Db db(DatabasePath(*b, c.database));
      const Columns cols = TableColumns(db.db, c.table);
      if (c.columns) {
        EXPECT_EQ(cols.size(), c.columns);
      }
      for (const auto& [index, name] : c.at) {
        ASSERT_LT(index, cols.size());
        EXPECT_EQ(std::get<0>(cols[index]), name);
      }
    }
  }
}

// Every table the generator writes equals, column for column, the layout of the same table in
// the reference files; the four tables whose positions only the decoders fix come from the
// layouts file written for them.
TEST(GeneratedDatabases, SchemasEqualTheReferenceLayouts) {
  const fs::path dir = fs::path(QM_SCHEMA_DIR);
  auto load = [&](const std::string& file) {
    auto db = std::make_unique<Db>(":memory:");
    const auto bytes = ReadBytes(dir / file);
    const std::string sql(bytes.begin(), bytes.end());
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db->db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK)
        << file << ": " << (err ? err : "");
    sqlite3_free(err);
    return db;
  };
  const auto layouts = load("decoder_layouts.sql");
  const std::set<std::string> fromLayouts = {"ZCALLRECORD", "ZNOTE", "ZNOTEBODY", "ZWAMEDIAITEM"};
  for (const auto* b : BothBackups()) {
    const std::map<std::string, std::string> base = {
        {"sms", b->options.messageColumns == 51 ? "sms_ios9.sql" : "sms_ios6.sql"},
        {"addressbook", "addressbook_ios6_9.sql"},
        {"callhistory", "callhistory.sql"},
        {"notes", "notes_legacy.sql"},
        {"whatsapp", "whatsapp_chatstorage.sql"}};
    for (const auto& [name, file] : base) {
      const auto reference = load(file);
      Db db(DatabasePath(*b, name));
      const auto tables = Tables(db.db);
      EXPECT_GE(tables.size(), 3u) << name;
      for (const auto& t : tables) {
        SCOPED_TRACE(name + "." + t);
        const auto& ref = fromLayouts.count(t) ? *layouts : *reference;
        const Columns expected = TableColumns(ref.db, t);
        ASSERT_FALSE(expected.empty()) << "table missing from the reference";
        EXPECT_EQ(TableColumns(db.db, t), expected);
      }
      // Every table of the base file that the generated store shares a role with is present.
      for (const auto& t : Tables(reference->db)) {
        if (name == "callhistory" || name == "notes") continue;  // files of several versions
        EXPECT_NE(std::find(tables.begin(), tables.end(), t), tables.end()) << name << "." << t;
      }
    }
  }
  const auto manifestRef = load("manifest_db.sql");
  Db manifest(ModernBackup().folder / "Manifest.db");
  for (const auto& t : Tables(manifestRef->db)) {
    EXPECT_EQ(TableColumns(manifest.db, t), TableColumns(manifestRef->db, t)) << t;
  }
  EXPECT_EQ(QueryText(manifest.db, "PRAGMA user_version"), "2");
}

// The key lists exactly the live rows the library returns, with the same values, and every
// row it marks deleted is gone.
TEST(GeneratedDatabases, KeyRowsAgreeWithTheLibrary) {
  for (const auto* b : BothBackups()) {
    for (const auto& [name, entry] : b->key["databases"].items()) {
      Db db(DatabasePath(*b, name));
      for (const auto& [table, t] : entry["tables"].items()) {
        SCOPED_TRACE(name + "." + table);
        std::string cols;
        for (const auto& c : t["columns"])
          cols += ", \"" + c.get<std::string>() + "\"";
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(
            sqlite3_prepare_v2(
                db.db, ("SELECT rowid" + cols + " FROM \"" + table + "\" WHERE rowid=?").c_str(),
                -1, &st, nullptr),
            SQLITE_OK);
        for (const auto& row : t["rows"]) {
          sqlite3_bind_int64(st, 1, row["rowid"].get<int64_t>());
          const bool found = sqlite3_step(st) == SQLITE_ROW;
          if (row.value("deleted", false)) {
            EXPECT_FALSE(found) << "deleted row " << row["rowid"] << " is still live";
          } else {
            EXPECT_TRUE(found) << "live row " << row["rowid"] << " is missing";
            for (size_t i = 0; found && i < row["values"].size(); ++i) {
              const json& v = row["values"][i];
              const int type = sqlite3_column_type(st, static_cast<int>(i) + 1);
              if (v.is_null()) {
                EXPECT_EQ(type, SQLITE_NULL);
              } else if (v.is_string()) {
                EXPECT_EQ(Text(st, static_cast<int>(i) + 1), v.get<std::string>());
              } else if (v.is_number_integer()) {
                EXPECT_EQ(sqlite3_column_int64(st, static_cast<int>(i) + 1), v.get<int64_t>());
              } else if (v.is_number_float()) {
                EXPECT_DOUBLE_EQ(sqlite3_column_double(st, static_cast<int>(i) + 1),
                                 v.get<double>());
              }
            }
          }
          sqlite3_reset(st);
        }
        sqlite3_finalize(st);
      }
    }
  }
}

// A deleted row marked intact has every record piece in the file; one marked lost misses at
// least one. The pieces hold the row's text values, so this ties the mark to the text.
TEST(GeneratedDatabases, DeletedRowMarksMatchTheFileBytes) {
  for (const auto* b : BothBackups()) {
    std::map<std::string, int> intact, lost;
    for (const auto& [name, entry] : b->key["databases"].items()) {
      const auto bytes = ReadBytes(DatabasePath(*b, name));
      for (const auto& [table, t] : entry["tables"].items()) {
        for (const auto& row : t["rows"]) {
          if (!row.value("deleted", false) || row["intact"].is_null()) continue;
          SCOPED_TRACE(name + "." + table + " row " + row["rowid"].dump());
          std::vector<uint8_t> joined;
          bool all = true;
          for (const auto& n : row["needles"]) {
            const auto needle = FromHex(n.get<std::string>());
            joined.insert(joined.end(), needle.begin(), needle.end());
            all = all && Contains(bytes, needle);
          }
          EXPECT_EQ(all, row["intact"].get<bool>());
          (all ? intact : lost)[table]++;
          if (row["needles"].size() == 1) {
            for (const auto& v : row["values"]) {
              if (!v.is_string()) continue;
              const std::string s = v.get<std::string>();
              EXPECT_TRUE(Contains(joined, std::vector<uint8_t>(s.begin(), s.end()))) << s;
            }
          }
        }
      }
    }
    // The seeds of the two fixtures give both outcomes in the message table.
    EXPECT_GT(intact["message"], 0);
    EXPECT_GT(lost["message"], 0);
  }
}

// The record encoder behind the pieces reproduces what the library wrote: the pieces of every
// live row are in the file.
TEST(GeneratedDatabases, RecordEncoderMatchesTheLibraryOutput) {
  const GeneratedBackup& b = ClassicBackup();
  for (const auto& [name, entry] : b.key["databases"].items()) {
    const fs::path path = DatabasePath(b, name);
    const auto bytes = ReadBytes(path);
    Database db(path.string());
    for (const auto& [table, t] : entry["tables"].items()) {
      SCOPED_TRACE(name + "." + table);
      const auto shape = TableShape(db, table);
      Statement st(db.handle(), "SELECT * FROM \"" + table + "\"");
      st.Bind({});
      int checked = 0;
      while (st.Step()) {
        std::vector<Value> values;
        for (int i = 0; i < st.ColumnCount(); ++i)
          values.push_back(st.Column(i));
        for (const auto& piece : BodyPiecesInFile(EncodeRecord(shape, values), 4096, 8)) {
          EXPECT_TRUE(Contains(bytes, piece));
          ++checked;
        }
      }
      if (table == "message" || table == "ZCALLRECORD" || table == "ZWAMESSAGE") {
        EXPECT_GT(checked, 10);
      }
    }
  }
}

}  // namespace
}  // namespace qm::mkbackup::testing
