// quellmira-cli list [--json]: the backups found on this computer.
#include <cstdio>

#include "cli/backup_summary.h"
#include "cli/command_registry.h"
#include "engine/backup_info.h"

namespace qm::cli {
namespace {

// A discovery failure is fatal and reports its return code. Finding no backups is not fatal: JSON
// mode prints an empty array, and text mode lists the roots that were searched.
void RunList(bool json) {
  BackupFolders folders;
  if (const int rc = DiscoverBackups(folders); rc != 0) {
    Fail("cannot find the application-data folder (error " + std::to_string(rc) + ")");
    return;
  }
  std::vector<BackupInfo> infos;
  LoadBackupInfos(folders, infos);
  if (json) {
    nlohmann::json list = nlohmann::json::array();
    for (const BackupInfo& info : infos)
      list.push_back(BackupSummaryJson(info));
    DumpJson(list);
    return;
  }
  if (infos.empty()) {
    std::vector<std::string> roots;
    BackupRoots(roots);
    std::printf("No backups found. Looked in:\n");
    for (const std::string& root : roots)
      std::printf("  %s\n", root.c_str());
    return;
  }
  // Tab-separated under a header row, in the same field order as the JSON keys.
  std::printf("NAME\tDATE\tPHONE\tSERIAL\tENCRYPTED\tFOLDER\n");
  for (const BackupInfo& info : infos) {
    std::printf("%s\t%s\t%s\t%s\t%s\t%s\n", Utf16ToUtf8(info.displayName).c_str(),
                info.lastBackupDate.c_str(), info.phoneNumber.c_str(), info.serialNumber.c_str(),
                info.encrypted ? "yes" : "no", Utf16ToUtf8(info.folderPath).c_str());
  }
}

const CommandRegistration kRegistration([](CLI::App& app) {
  auto* cmd = app.add_subcommand("list", "List the backups found on this computer");
  // The flag lives in a shared_ptr so the callback can still read it after the registration lambda
  // returns.
  auto json = std::make_shared<bool>(false);
  cmd->add_flag("--json", *json, "Print a JSON array");
  cmd->callback([json] { RunList(*json); });
});

}  // namespace
}  // namespace qm::cli
