// The deleted-row answer key: databases of the backup generator (the iPhone tables the
// extractors read, filled through the SQLite library) get rows deleted in one pattern at a time,
// with secure_delete off. Before the delete every row is decoded live, and the record bytes of
// each doomed row are noted; afterwards the file tells which of them still lie intact, and every
// record the recovery delivers is looked up among the doomed rows' live decodings.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace qm::test {

struct PatternResult {
  std::string database;
  std::string table;
  std::string pattern;
  size_t deleted = 0;     // rows the pattern deleted
  size_t decodable = 0;   // of them: kept by the table's decoder while live
  size_t intact = 0;      // of those: serial types (from the second on) and body still in the file
  size_t onTrunk = 0;     // of those: only on free-list trunk pages
  size_t found = 0;       // of those: recovered
  size_t foundOther = 0;  // deleted rows recovered although not intact
  size_t recovered = 0;   // records delivered with the deleted marker
  size_t matched = 0;     // of them: equal to a deleted row's live decoding (first time)
  size_t duplicates = 0;  // equal to a deleted row already matched
  size_t liveCopies = 0;  // equal to a live row's decoding
  size_t garbled = 0;     // equal to no row at all
  std::vector<std::string> garbledExamples;

  double recall() const { return intact == 0 ? 1.0 : double(found) / double(intact); }
  double precision() const { return recovered == 0 ? 1.0 : double(matched) / double(recovered); }
};

struct HarnessOptions {
  std::string profile = "tiny";
  uint64_t seed = 7;
  std::filesystem::path workDir;  // generated backups and database copies go here
};

// Runs every table and pattern; both message layouts and both call stores are covered.
std::vector<PatternResult> RunRecoveryHarness(const HarnessOptions& options);

// The patterns, by name: scattered, ranges, pages, first_of_page, overflow, mixed.
const std::vector<std::string>& HarnessPatterns();

// A table of the results, one line per table and pattern, and totals per pattern.
std::string FormatResults(const std::vector<PatternResult>& results);

}  // namespace qm::test
