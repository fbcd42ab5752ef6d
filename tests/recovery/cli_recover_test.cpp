// quellmira-cli sqlite recover: every record the whole-table read delivers, live and recovered,
// with where each was found; as JSON, one object a record with the record's field names. And
// quellmira-cli sqlite rows: the live rows as the SQLite library reads them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "tests/sqlite_reader/test_db.h"

namespace qm::test {
namespace {

struct CliOutput {
  int exitCode = -1;
  std::string out;
};

// Runs the program; its standard error is read with its output when `withErrors` is set.
CliOutput Cli(const std::string& args, bool withErrors = false) {
  const std::string cmd =
      "'" QM_RUNTIME_DIR "/quellmira-cli' " + args + (withErrors ? " 2>&1" : " 2>/dev/null");
  CliOutput r;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (p == nullptr) return r;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
    r.out.append(buf, n);
  const int status = ::pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string HandleDb() {
  TestDb db("cli_handles.db");
  db.exec(
      "CREATE TABLE handle (ROWID INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE, id TEXT NOT NULL, "
      "country TEXT, service TEXT NOT NULL, uncanonicalized_id TEXT)");
  std::vector<std::vector<GenericValue>> rows;
  for (int i = 1; i <= 30; ++i) {
    GenericValue id, country, service;
    id.kind = country.kind = service.kind = GenericValue::Kind::kText;
    id.bytes = "+1555000" + std::to_string(1000 + i);
    country.bytes = "us";
    service.bytes = i % 2 ? "SMS" : "iMessage";
    rows.push_back({id, country, service});
  }
  db.insert("INSERT INTO handle (id, country, service) VALUES (?, ?, ?)", rows);
  db.exec("DELETE FROM handle WHERE ROWID IN (4, 5, 6, 17, 29)");
  db.close();
  return db.path();
}

TEST(CliRecover, JsonListsLiveAndRecoveredRecordsWithTheirSource) {
  const std::string path = HandleDb();
  const CliOutput run = Cli("sqlite recover '" + path + "' handle --json");
  ASSERT_EQ(run.exitCode, 0);
  const nlohmann::json records = nlohmann::json::parse(run.out);
  ASSERT_TRUE(records.is_array());
  std::set<std::string> live, recovered;
  const std::set<std::string> sources = {"freeblock", "unallocated", "stale pointer", "free page"};
  for (const auto& r : records) {
    ASSERT_TRUE(r["id"].is_string());
    ASSERT_TRUE(r["rowId"].is_number());
    if (r["deleted"] == 0) {
      EXPECT_EQ(r["source"], "live");
      EXPECT_GT(r["rowId"].get<int>(), 0);
      live.insert(r["id"]);
    } else {
      EXPECT_EQ(r["deleted"], 1);
      EXPECT_EQ(r["rowId"], 0);
      EXPECT_TRUE(sources.count(r["source"].get<std::string>())) << r.dump();
      recovered.insert(r["id"]);
    }
  }
  EXPECT_EQ(live.size(), 25u);
  EXPECT_EQ(recovered, (std::set<std::string>{"+15550001004", "+15550001005", "+15550001006",
                                              "+15550001017", "+15550001029"}));
  // Live records come first.
  EXPECT_EQ(records.front()["deleted"], 0);
  EXPECT_EQ(records.back()["deleted"], 1);
}

TEST(CliRecover, TextLinesStartWithTheSourceAndUnknownTablesAreRefused) {
  const std::string path = HandleDb();
  const CliOutput text = Cli("sqlite recover '" + path + "' handle");
  ASSERT_EQ(text.exitCode, 0);
  size_t lines = 0, recovered = 0;
  for (size_t at = 0; at < text.out.size();) {
    const size_t end = text.out.find('\n', at);
    const std::string line = text.out.substr(at, end - at);
    ++lines;
    recovered += line.rfind("live\t", 0) != 0;
    at = end == std::string::npos ? text.out.size() : end + 1;
  }
  EXPECT_EQ(lines, 30u);
  EXPECT_EQ(recovered, 5u);
  EXPECT_EQ(Cli("sqlite recover '" + path + "' no_such_table").exitCode, 1);
}

// `sqlite rows` prints what the SQLite library reads from the same table, row for row, as it
// goes; a folder in place of the database is named as the system names it.
TEST(CliRows, TextAndJsonMatchTheLibraryAndAFolderIsNamed) {
  const std::string path = HandleDb();
  const std::vector<GenericRow> library = LibraryRows(path, "handle");
  const CliOutput text = Cli("sqlite rows '" + path + "' handle");
  ASSERT_EQ(text.exitCode, 0);
  std::string expected;
  for (const GenericRow& row : library) {
    for (size_t i = 0; i < row.values.size(); ++i) {
      const GenericValue& v = row.values[i];
      expected += i ? "|" : "";
      if (v.kind == GenericValue::Kind::kInteger) expected += std::to_string(v.integer);
      if (v.kind == GenericValue::Kind::kText) expected += v.bytes;
    }
    expected += "\n";
  }
  EXPECT_EQ(text.out, expected);
  const CliOutput json = Cli("sqlite rows '" + path + "' handle --json");
  ASSERT_EQ(json.exitCode, 0);
  const nlohmann::json rows = nlohmann::json::parse(json.out);
  ASSERT_EQ(rows.size(), library.size());
  EXPECT_EQ(rows[0][1], library[0].values[1].bytes);
  EXPECT_EQ(Cli("sqlite rows '" + path + "' no_such_table").exitCode, 1);

  const std::string folder = TempDir() + "/folder.db";
  std::filesystem::create_directories(folder);
  const CliOutput refused = Cli("sqlite rows '" + folder + "' handle", true);
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.out.find(folder + ": Is a directory"), std::string::npos) << refused.out;
}

}  // namespace
}  // namespace qm::test
