// Records of the file categories: pictures, audio and video found by walking the manifest.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qm {

// One file of Camera Roll, Photo Stream or WhatsApp Attachments.
struct MediaFile {
  uint32_t size = 0;    // file size in bytes (low 32 bits)
  std::u16string name;  // name shown to the user
  std::u16string path;  // full path of the backup file
};

// One file of Message Attachments.
struct AttachmentFile {
  int32_t tag = 0;  // 0 when made; free for the result list's use
  uint32_t size = 0;
  std::u16string name;
  std::u16string path;
};

// One file of App Photos or App Videos.
struct AppMediaFile {
  uint32_t size = 0;
  std::u16string app;  // bundle identifier without its first label, or "other"
  std::u16string name;
  std::u16string path;
};

using MediaList = std::vector<MediaFile>;
using AttachmentList = std::vector<AttachmentFile>;
using AppMediaList = std::vector<AppMediaFile>;
// App Photos and App Videos: app key -> files of that app, in sorted-list order.
using AppMediaGroups = std::map<std::u16string, AppMediaList>;

}  // namespace qm
