#include "engine/media_kinds.h"

namespace qm {

MediaKind KindOfExtension(std::string_view extension) {
  if (extension.empty()) return MediaKind::kNone;
  if (kPictureExtensions.find(extension) != std::string_view::npos) return MediaKind::kPicture;
  if (kAudioExtensions.find(extension) != std::string_view::npos) return MediaKind::kAudio;
  if (kVideoExtensions.find(extension) != std::string_view::npos) return MediaKind::kVideo;
  return MediaKind::kNone;
}

}  // namespace qm
