// The desktop program's command line: `quellmira [FOLDER]`, `--version`, `--help`, and the
// screenshot script's `--screenshot DIR`.
#pragma once

#include <QString>
#include <QStringList>

namespace qm {

struct StartRequest {
  enum class Action { kRun, kVersion, kHelp, kScreenshots, kError };
  Action action = Action::kRun;
  QString folder;  // a backup folder to open at once (step 2), made absolute; empty for none
  QString screenshotDir;
  QString error;  // for kError: what was wrong, for the user
};

// Reads the arguments after the program's name (`args[0]`). The first of --version and --help
// wins; "--" ends the options; one folder at most. A relative folder is resolved against the
// current folder.
StartRequest ParseStartArguments(const QStringList& args);

// The texts printed for --version and --help.
QString VersionText();
QString UsageText();

}  // namespace qm
