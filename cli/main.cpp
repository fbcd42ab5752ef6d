// quellmira-cli: the backups on this computer, their manifests, databases, scans and exports,
// from a terminal.
#include <cstdio>

#include "cli/command_registry.h"

int main(int argc, char** argv) {
  CLI::App app{"Quellmira: look into iPhone backups from the command line"};
  app.require_subcommand(1);
  for (const auto& setup : qm::cli::CommandSetups())
    setup(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }
  return qm::cli::ExitCode();
}
