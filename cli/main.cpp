// quellmira-cli: the backups on this computer, their manifests, databases, scans and exports,
// from a terminal. Exit status: 0 done, 1 a command failed (its reason on stderr), 2 a wrong
// command line.
#include <cstdio>

#include "cli/command_registry.h"

int main(int argc, char** argv) {
  CLI::App app{"Quellmira: look into iPhone backups from the command line"};
  app.set_version_flag("--version", "quellmira-cli " QM_VERSION);
  app.require_subcommand(1);
  for (const auto& setup : qm::cli::CommandSetups())
    setup(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version end the parse with status 0; every other parse error is a usage error.
    return app.exit(e) == 0 ? 0 : 2;
  }
  return qm::cli::ExitCode();
}
