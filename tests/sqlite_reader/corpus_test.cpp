// The generic read against the SQLite library on the forensic corpus: every database of the
// categories names, encodings, schema objects, fragmentation, reserved bytes and pointer maps
// gives the library's rows for each of its tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "sqlite_reader/generic_rows.h"
#include "sqlite_reader/page_reader.h"
#include "tests/sqlite_reader/test_db.h"

namespace qm::test {
namespace {

// A missing category folder sets ec and yields no entries instead of throwing; sorting keeps the
// order of files the same from run to run.
std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  const std::filesystem::path root =
      std::filesystem::path(QM_SHARED_DIR) / "sqlite-forensic-corpus" / "v1.0";
  for (const char* category : {"01", "02", "03", "04", "05", "06", "07", "08", "09"}) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(root / category, ec)) {
      if (entry.path().extension() == ".db") files.push_back(entry.path().string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Each table the library lists must come back row for row in the library's order, every value
// passing SameValue.
TEST(Corpus, EveryTableEqualsTheLibrary) {
  const std::vector<std::string> files = CorpusFiles();
  // Without any corpus file the test is skipped rather than passing on zero tables.
  if (files.empty()) GTEST_SKIP() << "forensic corpus not present";
  size_t tables = 0, rows = 0;
  for (const std::string& path : files) {
    PageReader reader;
    ASSERT_EQ(reader.open(path), 0) << path;
    for (const std::string& table : LibraryTables(path)) {
      std::vector<GenericRow> ours;
      // A nonzero return is only an expectation, so the rows still get compared and show where the
      // read went wrong.
      EXPECT_EQ(readGenericRows(reader, table, ours), 0) << path << " " << table;
      const std::vector<GenericRow> theirs = LibraryRows(path, table);
      ASSERT_EQ(ours.size(), theirs.size()) << path << " " << table;
      for (size_t r = 0; r < ours.size(); ++r) {
        ASSERT_EQ(ours[r].values.size(), theirs[r].values.size()) << path << " " << table;
        for (size_t c = 0; c < ours[r].values.size(); ++c) {
          ASSERT_TRUE(SameValue(ours[r].values[c], theirs[r].values[c]))
              << path << " " << table << " row " << r << " column " << c << ": ours "
              << Describe(ours[r].values[c]) << ", library " << Describe(theirs[r].values[c]);
        }
      }
      ++tables;
      rows += ours.size();
    }
  }
  // The counts are printed and recorded so a run that compared too few tables can be seen.
  RecordProperty("tables", static_cast<int>(tables));
  std::printf("corpus: %zu files, %zu tables, %zu rows equal\n", files.size(), tables, rows);
}

}  // namespace
}  // namespace qm::test
