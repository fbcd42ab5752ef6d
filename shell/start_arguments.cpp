#include "shell/start_arguments.h"

#include <QDir>

namespace qm {

StartRequest ParseStartArguments(const QStringList& args) {
  StartRequest request;
  QStringList folders;
  bool optionsEnded = false;
  for (qsizetype i = 1; i < args.size(); ++i) {
    const QString& arg = args[i];
    if (optionsEnded || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
      folders.push_back(arg);
    } else if (arg == QLatin1String("--")) {
      optionsEnded = true;
    } else if (arg == QLatin1String("--version")) {
      return StartRequest{StartRequest::Action::kVersion, {}, {}, {}};
    } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
      return StartRequest{StartRequest::Action::kHelp, {}, {}, {}};
    } else if (arg == QLatin1String("--screenshot")) {
      request.action = StartRequest::Action::kScreenshots;
      const bool hasDir = i + 1 < args.size() && !args[i + 1].startsWith(QLatin1Char('-'));
      request.screenshotDir = hasDir ? args[++i] : QStringLiteral(".");
    } else if (request.error.isEmpty()) {
      request.error = QStringLiteral("unknown option '%1'").arg(arg);
    }
  }
  if (folders.size() > 1 && request.error.isEmpty())
    request.error = QStringLiteral("one backup folder at most, not %1").arg(folders.size());
  if (!request.error.isEmpty()) {
    request.action = StartRequest::Action::kError;
    return request;
  }
  if (!folders.isEmpty() && !folders.front().isEmpty())
    request.folder = QDir::cleanPath(QDir::current().absoluteFilePath(folders.front()));
  return request;
}

QString VersionText() {
  return QStringLiteral("quellmira " QM_VERSION "\n");
}

QString UsageText() {
  return QStringLiteral(
      "Usage: quellmira [FOLDER]\n"
      "Looks into the backups that iTunes and Finder make of iPhones.\n"
      "\n"
      "  FOLDER      a backup folder (the one holding Info.plist) to open at once\n"
      "  --version   print the version and leave\n"
      "  -h, --help  print this help and leave\n"
      "\n"
      "See quellmira(1); quellmira-cli(1) does the same from a terminal.\n");
}

}  // namespace qm
