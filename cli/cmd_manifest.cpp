// quellmira-cli manifest <folder> [--find TEXT]: the device files of a backup and where each
// lies in the backup folder.
#include <cstdio>

#include "cli/backup_summary.h"
#include "cli/command_registry.h"
#include "engine/backup_info.h"
#include "engine/backup_path.h"
#include "engine/manifest_db.h"
#include "engine/manifest_mbdb.h"
#include "platform/files.h"
#include "platform/inside_file.h"
#include "platform/status.h"

namespace qm::cli {
namespace {

struct ManifestOptions {
  std::string folder;
  std::optional<std::string> find;
};

// Turns a loader status into the end of the message. Unknown codes are shown as an SQLite error
// with their number.
std::string Reason(int rc) {
  switch (rc) {
    case kManifestOpen:
      return "cannot be opened";
    case kInvalidInput:
      return "is not a manifest";
    case kQueryFailed:
      return "cannot be queried (damaged or encrypted)";
    default:
      return "cannot be opened (SQLite error " + std::to_string(rc) + ")";
  }
}

void RunManifest(const ManifestOptions& opt) {
  // Trims trailing slashes but keeps a lone "/"; e.g. "backup//" becomes "backup" before it is
  // joined into paths and messages.
  std::string folder = opt.folder;
  while (folder.size() > 1 && folder.back() == '/')
    folder.pop_back();
  // Whatever lies there is taken as the manifest; only a regular file inside the folder is read.
  const bool hasDb = ProbeInsideFolder(folder, "Manifest.db") != InsideRefusal::kMissing;
  // Any state other than kMissing selects Manifest.db, so a refused Manifest.db does not fall back
  // to Manifest.mbdb; its refusal is reported below instead.
  const std::string name = hasDb ? "Manifest.db" : "Manifest.mbdb";
  const InsideFile file = OpenInsideFolder(folder, name);
  // kMissing here means neither name exists, because Manifest.mbdb is only tried when Manifest.db
  // was missing.
  if (file.refusal() == InsideRefusal::kMissing) {
    Fail("no backup in " + folder + ": neither Manifest.db nor Manifest.mbdb");
    return;
  }
  if (!file.ok()) {
    Fail(JoinPath(folder, name) +
         " is not read: " + std::string(InsideRefusalText(file.refusal())));
    return;
  }
  ManifestList list;
  size_t skipped = 0;
  // Only the Manifest.db loader counts skipped rows; with Manifest.mbdb, skipped stays 0.
  const int rc =
      hasDb ? LoadManifestDb(file.path(), list, &skipped) : LoadManifestMbdb(file.path(), list);
  if (rc != kOk) {
    Fail(JoinPath(folder, name) + " " + Reason(rc));
    return;
  }
  if (skipped > 0) {
    std::fprintf(stderr, "quellmira-cli: %zu rows without a valid file ID left out\n", skipped);
  }
  // Built from the trimmed folder. It is used only in --find output, to turn each file ID into its
  // path inside the backup.
  const BackupLayout layout{ProbeEncrypted(Utf8ToUtf16(folder)), hasDb, Utf8ToUtf16(folder)};
  for (const ManifestEntry& e : list) {
    // Without --find, every entry is printed as key and file ID. With --find, only keys containing
    // the text as a plain substring are printed, plus a path column; an empty text matches every
    // key.
    if (!opt.find) {
      std::printf("%s\t%s\n", e.key.c_str(), e.fileID.c_str());
    } else if (e.key.find(*opt.find) != std::string::npos) {
      std::printf("%s\t%s\t%s\n", e.key.c_str(), e.fileID.c_str(),
                  Utf16ToUtf8(BackupFilePath(layout, e.fileID)).c_str());
    }
  }
}

const CommandRegistration kRegistration([](CLI::App& app) {
  auto* cmd = app.add_subcommand(
      "manifest", "Print key and file ID of each device file (Manifest.db, else Manifest.mbdb)");
  auto opt = std::make_shared<ManifestOptions>();
  cmd->add_option("folder", opt->folder, "The backup folder")->required();
  cmd->add_option("--find", opt->find,
                  "Only entries whose key contains TEXT, with the path of the backup file");
  cmd->callback([opt] { RunManifest(*opt); });
});

}  // namespace
}  // namespace qm::cli
