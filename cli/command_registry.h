// Subcommands of quellmira-cli register themselves here: each cmd_*.cpp holds one static
// CommandRegistration that adds its subcommand to the app.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <vector>

namespace qm::cli {

using CommandSetup = std::function<void(CLI::App& app)>;

inline std::vector<CommandSetup>& CommandSetups() {
  static std::vector<CommandSetup> setups;
  return setups;
}

struct CommandRegistration {
  explicit CommandRegistration(CommandSetup setup) { CommandSetups().push_back(std::move(setup)); }
};

// Exit code of the subcommand that ran; subcommands set it in their callbacks.
inline int& ExitCode() {
  static int code = 0;
  return code;
}

}  // namespace qm::cli
