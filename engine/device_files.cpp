#include "engine/device_files.h"

#include "engine/backup_engine.h"
#include "platform/files.h"
#include "platform/utf.h"

namespace qm {
namespace {

constexpr std::string_view kMediaDomain = "MediaDomain-";
constexpr std::string_view kWhatsAppMarker = "net.whatsapp.WhatsApp";
// Prefixes of the owner's home folder in the paths the messages database stores.
constexpr std::string_view kHomePrefixes[] = {"~/", "/private/var/mobile/", "/var/mobile/"};
// Folders of WhatsApp's containers that its media paths are relative to.
constexpr std::string_view kWhatsAppFolders[] = {"Library/", "Message/", "Documents/"};

}  // namespace

DeviceFiles::DeviceFiles(const BackupEngine& engine) : engine_(engine) {
  for (const ManifestEntry& entry : engine.manifest) {
    byKey_.emplace(entry.key, entry.fileID);
    // "AppDomain-net.whatsapp.WhatsApp-Library/Media/..." and
    // "AppDomainGroup-group.net.whatsapp.WhatsApp.shared-Message/Media/...": the relative path
    // follows the first '-' after the app's name.
    const size_t marker = entry.key.find(kWhatsAppMarker);
    if (marker == std::string::npos) continue;
    const size_t dash = entry.key.find('-', marker + kWhatsAppMarker.size());
    if (dash == std::string::npos) continue;
    const std::string_view relative = std::string_view(entry.key).substr(dash + 1);
    whatsApp_.emplace(relative, entry.fileID);
    for (const std::string_view folder : kWhatsAppFolders)
      if (relative.starts_with(folder))
        whatsApp_.emplace(relative.substr(folder.size()), entry.fileID);
  }
}

std::u16string DeviceFiles::Existing(const std::string* fileId) const {
  if (fileId == nullptr) return {};
  std::u16string path = engine_.PathOf(*fileId);
  return !path.empty() && FileExists(Utf16ToUtf8(path)) ? path : std::u16string();
}

std::u16string DeviceFiles::MessageAttachment(std::u16string_view fileName) const {
  const std::string name = Utf16ToUtf8(fileName);
  for (const std::string_view prefix : kHomePrefixes) {
    if (!name.starts_with(prefix)) continue;
    const auto it = byKey_.find(std::string(kMediaDomain) + name.substr(prefix.size()));
    return Existing(it == byKey_.end() ? nullptr : &it->second);
  }
  return {};
}

std::u16string DeviceFiles::WhatsAppMedia(std::u16string_view mediaPath) const {
  std::string path = Utf16ToUtf8(mediaPath);
  while (path.starts_with('/'))
    path.erase(0, 1);
  if (path.empty()) return {};
  const auto it = whatsApp_.find(path);
  return Existing(it == whatsApp_.end() ? nullptr : &it->second);
}

}  // namespace qm
