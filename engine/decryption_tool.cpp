// The decryption of encrypted backups by the external tool.
#include "engine/backup_engine.h"
#include "platform/status.h"

namespace qm {

// The tool is not started by this build: an encrypted backup is reported as not openable, and
// the scan goes on without a manifest.
int BackupEngine::RunDecryptionTool(const std::u16string& /*password*/,
                                    std::u16string& /*outputFolder*/,
                                    const std::u16string& /*backupFolder*/) {
  return kInvalidInput;
}

}  // namespace qm
