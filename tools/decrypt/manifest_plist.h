// What decryption needs from a backup's Manifest.plist (binary or XML): IsEncrypted, the backup
// keybag and, from iOS 10 on, the ManifestKey (4-byte little-endian protection class followed by
// the wrapped key of Manifest.db).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

struct ManifestPlist {
  bool isEncrypted = false;
  std::string keybag;  // BackupKeyBag
  bool hasManifestKey = false;
  uint32_t manifestKeyClass = 0;
  std::string manifestWrappedKey;  // 40 bytes
};

// Returns 0, or kInvalidInput with a reason in `error` when the bytes are not a property list
// dictionary, BackupKeyBag is missing, or ManifestKey has the wrong form.
int ParseManifestPlist(std::string_view bytes, ManifestPlist* out, std::string* error);

}  // namespace qm
