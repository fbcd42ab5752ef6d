// Backups written by mkbackup for the GUI tests, made once and kept in the build tree (keyed by
// the generator's build), so that each test process only scans them: two plain ones (one per
// manifest format) and an encrypted one with a fast key, each with its answer key.
#pragma once

#include <QString>
#include <memory>
#include <nlohmann/json.hpp>

class QTemporaryDir;

namespace qm::test {

inline constexpr char kBackupPassword[] = "quell-test";

struct GeneratedBackup {
  QString folder;      // the backup folder
  nlohmann::json key;  // its answer key
};

struct GeneratedBackups {
  QString root;  // the data folder whose "Apple Computer/MobileSync/Backup" holds them
  GeneratedBackup plainMbdb, plainDb, encrypted;
};

// The backups, generated on first use. Fails the test (and returns empty folders) when the
// generator does not run.
const GeneratedBackups& Backups();

// Points XDG_DATA_HOME at a fresh folder whose backup root lists the generated backups, for the
// life of the object; the program's work folders go there too.
class BackupDataHome {
 public:
  BackupDataHome();
  ~BackupDataHome();
  QString path() const;

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  QByteArray previous_;
};

// Runs a program of the build (bin/<name>) with `args`, feeding `input`; returns its exit code
// and puts its standard output in `out`.
int RunTool(const QString& name, const QStringList& args, QByteArray* out = nullptr,
            const QByteArray& input = QByteArray());

}  // namespace qm::test
