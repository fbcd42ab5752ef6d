// Backup files found by the paths the apps' databases give them: a message attachment's file name
// ("~/Library/SMS/Attachments/..."), a WhatsApp media item's path ("Media/..."). Both are looked
// up in the manifest of the backup an engine has opened.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace qm {

class BackupEngine;

class DeviceFiles {
 public:
  // Indexes the engine's manifest; the engine must outlive this object and keep its manifest.
  explicit DeviceFiles(const BackupEngine& engine);

  // The backup file of a message attachment named as the messages database names it: "~/..." or
  // "/var/mobile/..." (the owner's home), found under MediaDomain. Empty when the manifest lists
  // no such file or the backup lacks it.
  std::u16string MessageAttachment(std::u16string_view fileName) const;

  // The backup file of a WhatsApp media item's path, relative to one of WhatsApp's folders
  // ("Media/<chat>/..."). Empty when there is none.
  std::u16string WhatsAppMedia(std::u16string_view mediaPath) const;

 private:
  std::u16string Existing(const std::string* fileId) const;

  const BackupEngine& engine_;
  std::unordered_map<std::string, std::string> byKey_;     // manifest key -> file ID
  std::unordered_map<std::string, std::string> whatsApp_;  // path in a WhatsApp folder -> file ID
};

}  // namespace qm
