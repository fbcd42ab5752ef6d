// Turns a plain backup folder into an encrypted backup of one era, for tests, benchmarks and the
// demo. The plain folder holds Info.plist, Manifest.plist, and either Manifest.db with its files
// in two-level sub-folders, or Manifest.mbdb with its files flat. The output receives:
// - Manifest.plist with a new BackupKeyBag (random salts and class keys wrapped with the
//   password's passcode key), IsEncrypted true and, for the Manifest.db eras, ManifestKey;
// - Manifest.db with every file row's `file` column rewritten as an MBFile record carrying
//   EncryptionKey, ProtectionClass and Size, the whole database encrypted with the manifest key;
//   or Manifest.mbdb (plain) whose file records carry the encryption key;
// - every file encrypted with its own random key (AES-256-CBC, zero IV, PKCS#7), in the layout of
//   the plain folder (two-level or flat, whichever each file uses); the other top-level files
//   (Info.plist, Status.plist, ...) copied.
#pragma once

#include <cstdint>
#include <string>

namespace qm {

enum class BackupEra {
  kAuto,     // kIos10_2 for a Manifest.db backup, kMbdb for a Manifest.mbdb backup
  kIos10_2,  // Manifest.db, PBKDF2-HMAC-SHA256 (DPSL/DPIC) then PBKDF2-HMAC-SHA1
  kIos10_0,  // Manifest.db, PBKDF2-HMAC-SHA1 alone
  kMbdb,     // Manifest.mbdb (before iOS 10), PBKDF2-HMAC-SHA1 alone
};

struct EncryptOptions {
  std::string password;
  BackupEra era = BackupEra::kAuto;
  uint32_t dpIterations = 10'000'000;  // DPIC; the device's real count
  uint32_t iterations = 10'000;        // ITER
};

// Reads "ios10_2", "ios10_0", "mbdb" or "auto"; false for anything else.
bool ParseBackupEra(const std::string& text, BackupEra* era);

// Returns 0, or kInvalidInput with a reason in `error` (missing manifest, an era that does not fit
// the manifest, an output folder that is the plain folder), or an errno value on a write failure.
// The plain folder is only read.
int EncryptBackup(const std::string& plainFolder, const std::string& outFolder,
                  const EncryptOptions& options, std::string* error = nullptr);

// Replaces the plain backup in `folder` by its encrypted twin: encrypts into a new sibling folder,
// then swaps the two and removes the plain one. On failure `folder` is left as it was.
int EncryptBackupInPlace(const std::string& folder, const EncryptOptions& options,
                         std::string* error = nullptr);

}  // namespace qm
