// quellmira-cli info <folder> [--json]: the device summary of one backup folder.
#include <cstdio>

#include "cli/backup_summary.h"
#include "cli/command_registry.h"
#include "engine/backup_info.h"
#include "platform/files.h"
#include "platform/inside_file.h"

namespace qm::cli {
namespace {

struct InfoOptions {
  std::string folder;
  bool json = false;
};

// When Info.plist cannot be loaded, the refusal text is appended only for the refusals
// IsHostileEntry accepts.
void RunInfo(const InfoOptions& opt) {
  BackupInfo info;
  InsideRefusal why = InsideRefusal::kNone;
  if (LoadBackupInfoFromFolder(info, Utf8ToUtf16(opt.folder), &why) != 0) {
    Fail("no backup in " + opt.folder + ": cannot open its Info.plist" +
         (IsHostileEntry(why) ? " (" + std::string(InsideRefusalText(why)) + ")" : ""));
    return;
  }
  // The loaded info's folderPath is used, not the typed argument, both for the probes and for the
  // printed Folder line.
  const std::string folder = Utf16ToUtf8(info.folderPath);
  const auto holds = [&folder](const char* name) {
    return ProbeInsideFolder(folder, name) == InsideRefusal::kNone;
  };
  // Manifest.db is preferred. A name counts only when its probe reports no refusal; if neither
  // passes, the name is empty, shown as "(none)" in text and "" in JSON.
  const char* manifest = holds("Manifest.db")     ? "Manifest.db"
                         : holds("Manifest.mbdb") ? "Manifest.mbdb"
                                                  : "";
  if (opt.json) {
    nlohmann::json j = BackupSummaryJson(info);
    // Adds a manifest key to those BackupSummaryJson writes.
    j["manifest"] = manifest;
    DumpJson(j);
    return;
  }
  std::printf("Name:        %s\n", Utf16ToUtf8(info.displayName).c_str());
  std::printf("Last backup: %s\n", info.lastBackupDate.c_str());
  std::printf("Phone:       %s\n", info.phoneNumber.c_str());
  std::printf("Serial:      %s\n", info.serialNumber.c_str());
  std::printf("Encrypted:   %s\n", info.encrypted ? "yes" : "no");
  std::printf("Manifest:    %s\n", manifest[0] != '\0' ? manifest : "(none)");
  std::printf("Folder:      %s\n", folder.c_str());
}

const CommandRegistration kRegistration([](CLI::App& app) {
  auto* cmd = app.add_subcommand("info", "Show the device summary of one backup folder");
  auto opt = std::make_shared<InfoOptions>();
  cmd->add_option("folder", opt->folder, "The backup folder")->required();
  cmd->add_flag("--json", opt->json, "Print a JSON object");
  cmd->callback([opt] { RunInfo(*opt); });
});

}  // namespace
}  // namespace qm::cli
