#include "engine/backup_path.h"

namespace qm {

bool IsValidFileId(std::string_view fileId) {
  if (fileId.size() != 40) return false;
  for (const char c : fileId) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

std::u16string BackupFilePath(const BackupLayout& layout, std::string_view fileId) {
  if (!IsValidFileId(fileId)) return {};
  // A valid ID is ASCII, so each byte is one UTF-16 unit.
  const std::u16string id(fileId.begin(), fileId.end());
  std::u16string path = layout.folder;
  path += u'/';
  if (!layout.encrypted && layout.hasManifestDb) {
    path += id.substr(0, 2);
    path += u'/';
  }
  path += id;
  return path;
}

}  // namespace qm
