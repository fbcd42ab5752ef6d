// The device summary of a backup as the list and info commands print it.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

#include "cli/command_registry.h"
#include "engine/backup_info.h"
#include "platform/utf.h"

namespace qm::cli {

// Keys: name, date, phone, serial, encrypted, folder. Text that is not UTF-8 is written with
// U+FFFD when the JSON is dumped (see DumpJson).
inline nlohmann::json BackupSummaryJson(const BackupInfo& info) {
  return {{"name", Utf16ToUtf8(info.displayName)},
          {"date", info.lastBackupDate},
          {"phone", info.phoneNumber},
          {"serial", info.serialNumber},
          {"encrypted", info.encrypted},
          {"folder", Utf16ToUtf8(info.folderPath)}};
}

inline void DumpJson(const nlohmann::json& j) {
  const std::string text = j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  std::printf("%s\n", text.c_str());
}

// Prints "quellmira-cli: <message>" on stderr and sets the exit code to 1.
inline void Fail(const std::string& message) {
  std::fprintf(stderr, "quellmira-cli: %s\n", message.c_str());
  ExitCode() = 1;
}

// Exit code of a scan or export of an encrypted backup whose password was wrong: a caller can
// ask for the password again without reading the message.
inline constexpr int kExitWrongPassword = 3;

// Prints "quellmira-cli: wrong password: the backup stays locked; <consequence>" on stderr and
// sets the exit code to kExitWrongPassword.
inline void FailWrongPassword(const std::string& consequence) {
  std::fprintf(stderr, "quellmira-cli: wrong password: the backup stays locked; %s\n",
               consequence.c_str());
  ExitCode() = kExitWrongPassword;
}

}  // namespace qm::cli
