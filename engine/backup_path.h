// Where a device file lies inside a backup folder.
#pragma once

#include <string>
#include <string_view>

namespace qm {

// The layout of the backup being read.
struct BackupLayout {
  bool encrypted = false;      // decrypted files lie flat in `folder`
  bool hasManifestDb = false;  // the backup folder holds "Manifest.db": two-level layout
  std::u16string folder;       // the folder that holds the files, no trailing '/'
};

// True when `fileId` is exactly 40 hex digits. Only such names are looked up in a backup folder.
bool IsValidFileId(std::string_view fileId);

// The path of the backup file named `fileId`: folder/fileID when the backup is encrypted or has
// no Manifest.db, else folder/<first two digits>/fileID. Empty when `fileId` is not a valid
// file ID, so a name taken from a manifest can never point outside the folder.
std::u16string BackupFilePath(const BackupLayout& layout, std::string_view fileId);

}  // namespace qm
