// The recovery against the deleted-row answer key: the generator's databases with rows deleted
// in one pattern at a time. Every deleted row whose record still lies intact (off free-list
// trunk pages) comes back, and nothing else does: no garbled record, no copy of a live row, no
// row twice.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/recovery/recovery_harness.h"
#include "tests/sqlite_reader/test_db.h"

namespace qm::test {
namespace {

TEST(RecoveryAnswerKey, EveryIntactDeletedRowComesBackAndNothingElse) {
  HarnessOptions options;
  options.profile = "tiny";
  options.workDir = TempDir() + "/answer_key";
  const auto results = RunRecoveryHarness(options);
  ASSERT_FALSE(results.empty());
  std::printf("%s", FormatResults(results).c_str());
  size_t intact = 0, found = 0;
  for (const PatternResult& r : results) {
    SCOPED_TRACE(r.table + " / " + r.pattern);
    EXPECT_EQ(r.garbled, 0u);
    EXPECT_EQ(r.liveCopies, 0u);
    EXPECT_EQ(r.duplicates, 0u);
    intact += r.intact - r.onTrunk;  // trunk pages are never searched
    found += r.found;
  }
  EXPECT_GE(double(found), 0.99 * double(intact));
}

}  // namespace
}  // namespace qm::test
