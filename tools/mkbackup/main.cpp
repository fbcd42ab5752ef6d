// mkbackup: writes a synthetic iPhone backup folder and, beside it, its answer key.
#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>
#include <stdexcept>

#include "tools/encrypt/backup_encryptor.h"
#include "tools/mkbackup/generator.h"
#include "tools/mkbackup/hostile.h"

int main(int argc, char** argv) {
  qm::mkbackup::Options o;
  // The manifest and call store start at their classic defaults; an empty layout means none was
  // given, and it is chosen from the manifest further down.
  std::string manifest = "mbdb", layout, calls = "zcallrecord";
  CLI::App app{"Writes a synthetic iPhone backup and its answer key"};
  // Parsing fails without --out; every other option keeps the value o or the local starts with.
  app.add_option("--out", o.out, "Backup folder to create (must be new or empty)")->required();
  app.add_option("--answer-key", o.answerKey, "Answer key JSON file, outside the backup folder");
  app.add_option("--profile", o.profile, "tiny, demo or large")
      ->check(CLI::IsMember({"tiny", "demo", "large"}));
  app.add_option("--seed", o.seed, "Seed of the pseudo-random choices");
  app.add_option("--era", o.era,
                 "Table layouts to write: classic (the layouts the positional decoders read), or "
                 "the phones of ios6, ios9, ios10, ios13, ios14, ios17")
      ->check(CLI::IsMember(qm::mkbackup::EraNames()));
  app.add_option("--addressbook", o.addressBook,
                 "fts (with the full-text search table) or abperson (ios6 only: the iOS 4-5 "
                 "book, people and numbers only in ABPerson and ABMultiValue)")
      ->check(CLI::IsMember({"fts", "abperson"}));
  // The option pointers are kept so count() can tell, after parsing, whether the user gave the
  // option or it only holds its default.
  auto* manifestOption =
      app.add_option("--manifest", manifest,
                     "mbdb (Manifest.mbdb) or db (Manifest.db); default: the era's, mbdb for "
                     "classic")
          ->check(CLI::IsMember({"mbdb", "db"}));
  app.add_option("--layout", layout,
                 "flat or two-level (default: flat with mbdb, two-level with db)")
      ->check(CLI::IsMember({"flat", "two-level"}));
  auto* columnsOption = app.add_option("--message-columns", o.messageColumns,
                                       "38 or 51 columns in sms.db's message table (classic)")
                            ->check(CLI::IsMember({38, 51}));
  auto* callsOption =
      app.add_option("--calls", calls,
                     "zcallrecord (CallHistory.storedata) or call (call_history.db) (classic)")
          ->check(CLI::IsMember({"zcallrecord", "call"}));
  app.add_flag("--binary-plist", o.binaryPlist, "Write Info.plist as a binary plist");
  // Stored inverted: o.deletions is set from this flag once parsing succeeds.
  bool noDeletions = false;
  app.add_flag("--no-deletions", noDeletions, "Delete no rows after filling the databases");
  app.add_flag("--wal", o.wal,
               "Leave the address book in write-ahead-log mode, its rows only in the log");
  std::string password, encryptEra = "auto";
  // Zero stands for not given: --kdf-rounds accepts only positive numbers, so zero can only be the
  // initial value.
  uint32_t kdfRounds = 0;
  auto* encrypt = app.add_option("--encrypt", password,
                                 "Encrypt the finished backup with this password (test data only)");
  app.add_option("--encrypt-era", encryptEra,
                 "ios10_2 or ios10_0 (Manifest.db), mbdb, or auto (by the manifest)")
      ->check(CLI::IsMember({"auto", "ios10_2", "ios10_0", "mbdb"}))
      ->needs(encrypt);
  app.add_option("--kdf-rounds", kdfRounds,
                 "Key derivation rounds of both passes (default: the device's, 10000000 and "
                 "10000); small counts keep tests fast")
      ->check(CLI::PositiveNumber)
      ->needs(encrypt);
  std::string hostile;
  app.add_option("--hostile", hostile,
                 "Damage the finished backup: KIND or KIND:N (see tools/mkbackup/hostile.cpp)");
  // On a parse error or --help the macro returns from main with CLI11's exit code, so nothing
  // below runs.
  CLI11_PARSE(app, argc, argv);

  o.deletions = !noDeletions;
  // A null era here is the classic layout set: only then may --message-columns and --calls be
  // given, and the manifest default stays mbdb.
  const qm::mkbackup::Era* era = qm::mkbackup::EraByName(o.era);
  if (era && (columnsOption->count() > 0 || callsOption->count() > 0)) {
    std::cerr << "mkbackup: --message-columns and --calls belong to the classic era; " << o.era
              << " has its own layouts\n";
    return 1;
  }
  // An explicit --manifest wins; otherwise the era decides, e.g. an era with manifestDb set gives
  // db and, by the next default, a two-level layout.
  if (era && manifestOption->count() == 0) manifest = era->manifestDb ? "db" : "mbdb";
  o.manifest =
      manifest == "db" ? qm::mkbackup::ManifestKind::kDb : qm::mkbackup::ManifestKind::kMbdb;
  if (layout.empty()) layout = manifest == "db" ? "two-level" : "flat";
  o.layout = layout == "two-level" ? qm::mkbackup::Layout::kTwoLevel : qm::mkbackup::Layout::kFlat;
  // Any value other than call, the default included, maps to the CallRecord store.
  o.calls = calls == "call" ? qm::mkbackup::CallStore::kCall : qm::mkbackup::CallStore::kCallRecord;
  if (encrypt->count() > 0) {
    qm::EncryptOptions enc;
    enc.password = password;
    qm::ParseBackupEra(encryptEra, &enc.era);
    // One count serves both key derivation passes; without --kdf-rounds the counts EncryptOptions
    // starts with stay.
    if (kdfRounds != 0) enc.dpIterations = enc.iterations = kdfRounds;
    // The plain backup is replaced by its encrypted twin; file IDs, layout and answer key rows
    // stay as they are.
    o.afterWrite = [enc, encryptEra](const std::filesystem::path& folder, nlohmann::json& key) {
      std::string error;
      if (qm::EncryptBackupInPlace(folder.string(), enc, &error) != 0)
        throw std::runtime_error("cannot encrypt the backup: " + error);
      key["device"]["encrypted"] = true;
      key["generator"]["encryption"] = {
          {"era", encryptEra}, {"dp_iterations", enc.dpIterations}, {"iterations", enc.iterations}};
    };
  }
  if (!hostile.empty()) {
    const qm::mkbackup::HostileCase* c = qm::mkbackup::FindHostileCase(hostile);
    if (c == nullptr) {
      std::cerr << "mkbackup: unknown hostile kind " << hostile << "\n";
      return 1;
    }
    // The damage hook wraps any encryption hook set above: the backup is damaged and its key entry
    // written first, and only then is the damaged backup encrypted.
    o.afterWrite = [hostile, c, before = o.afterWrite](const std::filesystem::path& folder,
                                                       nlohmann::json& key) {
      qm::mkbackup::ApplyHostile(hostile, folder, key);
      // The key records the kind string exactly as given, with the case's summary.
      key["hostile"] = {{"kind", hostile}, {"summary", c->summary}};
      if (before) before(folder, key);
    };
  }
  // Any std::exception out of Generate is printed with the tool's prefix and gives exit code 1.
  try {
    qm::mkbackup::Generate(o);
  } catch (const std::exception& e) {
    std::cerr << "mkbackup: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
