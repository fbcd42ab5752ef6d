// The table dumps on backups written by the backup generator: every live row inserts back as the
// SQLite library stored it, and every deleted message the extraction brings back is in the dump
// as a restored row, in both message table layouts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/status.h"
#include "platform/utf.h"
#include "sqlite_reader/dumps/table_dumps.h"
#include "sqlite_reader/extract/contacts_extract.h"
#include "sqlite_reader/extract/messages_extract.h"
#include "tests/export_docs/doc_support.h"
#include "tests/extract/fixtures.h"

namespace qm::test {
namespace {

struct Generated {
  std::string folder;
  nlohmann::json key;
  std::string DatabasePath(const std::string& name) const {
    return folder + "/" + key["databases"][name]["backup_path"].get<std::string>();
  }
};

Generated Generate(int messageColumns) {
  const std::string out = TempDir() + "/dump_generated_" + std::to_string(messageColumns);
  std::filesystem::remove_all(out);
  const std::string command = "ASAN_OPTIONS=detect_leaks=0 '" QM_RUNTIME_DIR "/mkbackup' --out '" +
                              out + "' --answer-key '" + out + ".json' --profile tiny --seed 5" +
                              " --message-columns " + std::to_string(messageColumns) +
                              " > /dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  Generated g;
  g.folder = out;
  std::ifstream(out + ".json") >> g.key;
  return g;
}

// The library's rows of `table` in the reinserted copy of a dump, by key.
std::map<int64_t, GenericRow> Reinsert(const std::string& source, const std::string& table,
                                       const std::string& dump) {
  const std::string target = dump + ".db";
  std::filesystem::remove(target);
  std::string out;
  EXPECT_EQ(RunPython("dump_reinsert.py", {source, table, dump, target}, out), 0) << dump;
  std::map<int64_t, GenericRow> rows;
  for (GenericRow& r : LibraryRows(target, table))
    rows[r.values[0].integer] = std::move(r);
  return rows;
}

void ExpectLiveRowsBack(const std::string& db, const std::string& table,
                        const std::map<int64_t, GenericRow>& back) {
  const std::vector<GenericRow> live = LibraryRows(db, table);
  ASSERT_FALSE(live.empty());
  for (const GenericRow& row : live) {
    const auto it = back.find(row.values[0].integer);
    ASSERT_NE(it, back.end()) << table << " row " << row.values[0].integer;
    ASSERT_EQ(it->second.values.size(), row.values.size());
    for (size_t c = 0; c < row.values.size(); ++c) {
      EXPECT_TRUE(SameValue(it->second.values[c], row.values[c]))
          << table << " row " << row.values[0].integer << " column " << c << ": "
          << Describe(it->second.values[c]) << " instead of " << Describe(row.values[c]);
    }
  }
}

class GeneratedDumps : public ::testing::TestWithParam<int> {};

TEST_P(GeneratedDumps, LiveRowsInsertBackAndRecoveredMessagesAreAllThere) {
  const Generated g = Generate(GetParam());
  const std::string sms = g.DatabasePath("sms");
  const std::string book = g.DatabasePath("addressbook");
  const std::string dir = TestFolder("generated_dumps_" + std::to_string(GetParam()));

  Conversations conversations;
  uint64_t highest = 0;
  ASSERT_EQ(extractMessages(conversations, sms, {}, book, highest), kOk);
  ASSERT_EQ(dumpMessages(sms, dir + "/sms.csv", highest), kOk);
  const auto messages = Reinsert(sms, "message", dir + "/sms.csv");
  ExpectLiveRowsBack(sms, "message", messages);

  std::multiset<std::string> dumped;
  for (const auto& [key, row] : messages) {
    if (key <= static_cast<int64_t>(highest)) continue;
    EXPECT_EQ(row.values[1].bytes.rfind("27B99F78-F6F0-475F-8BA1-", 0), 0u);
    if (row.values[2].kind == GenericValue::Kind::kText) dumped.insert(row.values[2].bytes);
  }
  size_t recovered = 0;
  for (const auto& [handle, list] : conversations) {
    for (const SmsMessage& m : list) {
      if (m.deleted == 0) continue;
      ++recovered;
      EXPECT_TRUE(dumped.count(Utf16ToUtf8(m.text))) << "not in the dump: " << Utf16ToUtf8(m.text);
    }
  }
  EXPECT_GT(recovered, 0u);

  uint64_t contactsHighest = 0;
  std::vector<ContactEntry> ignored;
  ASSERT_EQ(extractContacts(book, ignored, contactsHighest), kOk);
  ASSERT_EQ(dumpContacts(book, dir + "/Contacts.csv", contactsHighest), kOk);
  ExpectLiveRowsBack(book, "ABPersonFullTextSearch_content",
                     Reinsert(book, "ABPersonFullTextSearch_content", dir + "/Contacts.csv"));
}

INSTANTIATE_TEST_SUITE_P(MessageLayouts, GeneratedDumps, ::testing::Values(38, 51));

}  // namespace
}  // namespace qm::test
