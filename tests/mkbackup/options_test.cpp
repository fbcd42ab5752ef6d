// Determinism and the guards of the generator's options.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/mkbackup/generated_backup.h"

namespace qm::mkbackup::testing {
namespace {

namespace fs = std::filesystem;

// Compares against ClassicBackup, so the test holds only while that backup is made with profile
// "tiny" and seed 1. Every top-level file must be byte-identical.
TEST(GeneratorOptions, SameSeedGivesTheSameBytes) {
  Options o;
  o.profile = "tiny";
  o.seed = 1;
  const GeneratedBackup again = Generated(o, "classic-again");
  const GeneratedBackup& first = ClassicBackup();
  EXPECT_EQ(again.key["manifest"], first.key["manifest"]);
  EXPECT_EQ(again.key["databases"], first.key["databases"]);
  int files = 0;
  for (const auto& entry : fs::directory_iterator(first.folder)) {
    const auto name = entry.path().filename();
    EXPECT_EQ(ReadBytes(entry.path()), ReadBytes(again.folder / name)) << name;
    ++files;
  }
  EXPECT_GT(files, 40);

  o.seed = 2;
  const GeneratedBackup other = Generated(o, "classic-seed2");
  // A different seed must change the contents of the databases.
  EXPECT_NE(other.key["databases"], first.key["databases"]);
}

TEST(GeneratorOptions, NoDeletionsLeavesEveryRowLive) {
  Options o;
  o.profile = "tiny";
  o.deletions = false;
  const GeneratedBackup b = Generated(o, "no-deletions");
  // A row without a "deleted" field counts as live.
  for (const auto& [name, db] : b.key["databases"].items()) {
    for (const auto& [table, t] : db["tables"].items()) {
      for (const auto& row : t["rows"])
        EXPECT_FALSE(row.value("deleted", false)) << table;
    }
  }
}

// Each call must throw invalid_argument: for a key file inside the output folder, for an output
// folder that already holds a backup, and for an era outside the known ones. The first refusal
// must not leave the key file behind.
TEST(GeneratorOptions, RefusesAKeyInsideTheBackupAndAFolderInUse) {
  const fs::path root = ClassicBackup().folder.parent_path();
  Options o;
  o.out = root / "guarded";
  o.answerKey = root / "guarded" / "key.json";
  EXPECT_THROW(Generate(o), std::invalid_argument);
  EXPECT_FALSE(fs::exists(o.answerKey));
  o.out = ClassicBackup().folder;  // holds a backup already
  o.answerKey = root / "other-key.json";
  EXPECT_THROW(Generate(o), std::invalid_argument);
  o.out = root / "bad-era";
  o.era = "ios3";
  EXPECT_THROW(Generate(o), std::invalid_argument);
}

}  // namespace
}  // namespace qm::mkbackup::testing
