// mkbackup: writes a synthetic iPhone backup folder and, beside it, its answer key.
#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>

#include "tools/mkbackup/generator.h"

int main(int argc, char** argv) {
  qm::mkbackup::Options o;
  std::string manifest = "mbdb", layout, calls = "zcallrecord";
  CLI::App app{"Writes a synthetic iPhone backup and its answer key"};
  app.add_option("--out", o.out, "Backup folder to create (must be new or empty)")->required();
  app.add_option("--answer-key", o.answerKey, "Answer key JSON file, outside the backup folder");
  app.add_option("--profile", o.profile, "tiny, demo or large")
      ->check(CLI::IsMember({"tiny", "demo", "large"}));
  app.add_option("--seed", o.seed, "Seed of the pseudo-random choices");
  app.add_option("--era", o.era, "Table layouts to write")->check(CLI::IsMember({"spec"}));
  app.add_option("--manifest", manifest, "mbdb (Manifest.mbdb) or db (Manifest.db)")
      ->check(CLI::IsMember({"mbdb", "db"}));
  app.add_option("--layout", layout,
                 "flat or two-level (default: flat with mbdb, two-level with db)")
      ->check(CLI::IsMember({"flat", "two-level"}));
  app.add_option("--message-columns", o.messageColumns,
                 "38 or 51 columns in sms.db's message table")
      ->check(CLI::IsMember({38, 51}));
  app.add_option("--calls", calls, "zcallrecord (CallHistory.storedata) or call (call_history.db)")
      ->check(CLI::IsMember({"zcallrecord", "call"}));
  app.add_flag("--binary-plist", o.binaryPlist, "Write Info.plist as a binary plist");
  bool noDeletions = false;
  app.add_flag("--no-deletions", noDeletions, "Delete no rows after filling the databases");
  CLI11_PARSE(app, argc, argv);

  o.deletions = !noDeletions;
  o.manifest =
      manifest == "db" ? qm::mkbackup::ManifestKind::kDb : qm::mkbackup::ManifestKind::kMbdb;
  if (layout.empty()) layout = manifest == "db" ? "two-level" : "flat";
  o.layout = layout == "two-level" ? qm::mkbackup::Layout::kTwoLevel : qm::mkbackup::Layout::kFlat;
  o.calls = calls == "call" ? qm::mkbackup::CallStore::kCall : qm::mkbackup::CallStore::kCallRecord;
  // An encryption step plugs in here through o.afterWrite once its library exists.
  try {
    qm::mkbackup::Generate(o);
  } catch (const std::exception& e) {
    std::cerr << "mkbackup: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
