// Prints the deleted-row answer key's table: recall and precision per table and pattern.
//   recovery_report [tiny|demo|large] [seed] [work folder]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/recovery/recovery_harness.h"

int main(int argc, char** argv) {
  qm::test::HarnessOptions options;
  if (argc > 1) options.profile = argv[1];
  if (argc > 2) options.seed = std::strtoull(argv[2], nullptr, 10);
  options.workDir = argc > 3 ? std::filesystem::path(argv[3])
                             : std::filesystem::temp_directory_path() / "qm_recovery_report";
  std::filesystem::remove_all(options.workDir);
  const auto results = qm::test::RunRecoveryHarness(options);
  std::fputs(qm::test::FormatResults(results).c_str(), stdout);
  return 0;
}
