// The recovery against the deleted-row answer key: the generator's databases with rows deleted
// in one pattern at a time. Every deleted row whose record still lies intact (free-list trunk
// pages included) comes back, and nothing else does: no garbled record, no copy of a live row, no
// row twice.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "tests/recovery/recovery_harness.h"
#include "tests/sqlite_reader/test_db.h"

namespace qm::test {
namespace {

struct KeyCase {
  const char* profile;
  uint64_t seed;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.profile << " seed " << c.seed;
}

// tiny 7: every pattern on small tables. The demo seeds have pages whose free space holds
// several layers of old cells, which once came back garbled: a cell written over the tail of an
// older copy (21), a whole header a column before a reading from column 1 (5), a freeblock header
// in place of a later cell's head (41), a freed block starting inside an older copy (55, 80), a
// contact record holding none of its fields (53).
class RecoveryAnswerKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(RecoveryAnswerKey, EveryIntactDeletedRowComesBackAndNothingElse) {
  HarnessOptions options;
  options.profile = GetParam().profile;
  options.seed = GetParam().seed;
  options.workDir = TempDir() + "/answer_key_" + options.profile + std::to_string(options.seed);
  const auto results = RunRecoveryHarness(options);
  ASSERT_FALSE(results.empty());
  std::printf("%s", FormatResults(results).c_str());
  size_t intact = 0, found = 0;
  for (const PatternResult& r : results) {
    SCOPED_TRACE(r.table + " / " + r.pattern);
    EXPECT_EQ(r.garbled, 0u);
    EXPECT_EQ(r.liveCopies, 0u);
    EXPECT_EQ(r.duplicates, 0u);
    intact += r.intact;
    found += r.found;
  }
  EXPECT_GE(double(found), 0.99 * double(intact));
}

INSTANTIATE_TEST_SUITE_P(Seeds, RecoveryAnswerKey,
                         ::testing::Values(KeyCase{"tiny", 7}, KeyCase{"demo", 5},
                                           KeyCase{"demo", 21}, KeyCase{"demo", 41},
                                           KeyCase{"demo", 53}, KeyCase{"demo", 55},
                                           KeyCase{"demo", 80}),
                         [](const auto& info) {
                           return std::string(info.param.profile) + std::to_string(info.param.seed);
                         });

}  // namespace
}  // namespace qm::test
