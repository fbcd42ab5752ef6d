#include "generated_backups.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

namespace qm::test {
namespace {

const QString kBin = QStringLiteral(QM_RUNTIME_DIR);

QString BackupRoot(const QString& dataHome) {
  return dataHome + QStringLiteral("/Apple Computer/MobileSync/Backup");
}

// The cache folder: one per build of the generator.
QString CacheFolder() {
  const QFileInfo generator(kBin + QStringLiteral("/mkbackup"));
  return kBin + QStringLiteral("/../test-cache/gui-backups-%1-%2")
                    .arg(generator.lastModified().toSecsSinceEpoch())
                    .arg(generator.size());
}

bool Generate(const QString& root, const QString& name, const QStringList& options) {
  const QString folder = BackupRoot(root) + QLatin1Char('/') + name;
  QStringList args = {
      QStringLiteral("--profile"),    QStringLiteral("tiny"),
      QStringLiteral("--out"),        folder,
      QStringLiteral("--answer-key"), root + QLatin1Char('/') + name + QStringLiteral(".json")};
  args += options;
  QByteArray out;
  const int rc = RunTool(QStringLiteral("mkbackup"), args, &out);
  EXPECT_EQ(rc, 0) << "mkbackup " << args.join(QLatin1Char(' ')).toStdString();
  return rc == 0;
}

GeneratedBackup Load(const QString& root, const QString& name) {
  GeneratedBackup b;
  b.folder = BackupRoot(root) + QLatin1Char('/') + name;
  QFile key(root + QLatin1Char('/') + name + QStringLiteral(".json"));
  if (key.open(QIODevice::ReadOnly)) b.key = nlohmann::json::parse(key.readAll().toStdString());
  return b;
}

GeneratedBackups Make() {
  GeneratedBackups backups;
  const QString cache = QDir::cleanPath(CacheFolder());
  QDir().mkpath(QFileInfo(cache).path());
  QLockFile lock(cache + QStringLiteral(".lock"));  // parallel test processes make it once
  lock.setStaleLockTime(0);
  lock.lock();
  if (!QFileInfo::exists(cache + QStringLiteral("/complete"))) {
    QDir(cache).removeRecursively();
    const bool made = Generate(cache, QStringLiteral("plain-mbdb"),
                               {QStringLiteral("--manifest"), QStringLiteral("mbdb")}) &&
                      Generate(cache, QStringLiteral("plain-db"),
                               {QStringLiteral("--manifest"), QStringLiteral("db"),
                                QStringLiteral("--seed"), QStringLiteral("7")}) &&
                      Generate(cache, QStringLiteral("encrypted"),
                               {QStringLiteral("--encrypt"), QString::fromLatin1(kBackupPassword),
                                QStringLiteral("--kdf-rounds"), QStringLiteral("10"),
                                QStringLiteral("--seed"), QStringLiteral("3")});
    if (made) QFile(cache + QStringLiteral("/complete")).open(QIODevice::WriteOnly);
  }
  backups.root = cache;
  backups.plainMbdb = Load(cache, QStringLiteral("plain-mbdb"));
  backups.plainDb = Load(cache, QStringLiteral("plain-db"));
  backups.encrypted = Load(cache, QStringLiteral("encrypted"));
  return backups;
}

}  // namespace

const GeneratedBackups& Backups() {
  static const GeneratedBackups backups = Make();
  return backups;
}

int RunTool(const QString& name, const QStringList& args, QByteArray* out,
            const QByteArray& input) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
  process.setProcessEnvironment(env);
  process.start(kBin + QLatin1Char('/') + name, args);
  if (!process.waitForStarted()) return -1;
  if (!input.isEmpty()) process.write(input);
  process.closeWriteChannel();
  process.waitForFinished(120000);
  if (out) *out = process.readAllStandardOutput();
  if (process.exitStatus() != QProcess::NormalExit) return -1;
  return process.exitCode();
}

BackupDataHome::BackupDataHome()
    : dir_(std::make_unique<QTemporaryDir>()), previous_(qgetenv("XDG_DATA_HOME")) {
  const GeneratedBackups& backups = Backups();
  QFile::link(backups.root + QStringLiteral("/Apple Computer"),
              dir_->path() + QStringLiteral("/Apple Computer"));
  qputenv("XDG_DATA_HOME", dir_->path().toUtf8());
}

BackupDataHome::~BackupDataHome() {
  qputenv("XDG_DATA_HOME", previous_);
}

QString BackupDataHome::path() const {
  return dir_->path();
}

}  // namespace qm::test
