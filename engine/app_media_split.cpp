#include "engine/app_media_split.h"

#include <string>

#include "engine/media_kinds.h"

namespace qm {
namespace {

// The lower-cased extension of `name` followed by '|'; just "|" when the name has no '.'.
std::string ExtensionKey(const std::u16string& name) {
  std::string key;
  const size_t dot = name.rfind(u'.');
  if (dot != std::u16string::npos) {
    for (size_t i = dot + 1; i < name.size(); ++i) {
      char16_t c = name[i];
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
      // The lists are ASCII: any other character can only spoil the match.
      key += c < 0x80 ? static_cast<char>(c) : '\x7f';
    }
  }
  key += '|';
  return key;
}

bool InList(const std::string& closedList, const std::string& key) {
  return closedList.find(key) != std::string::npos;
}

}  // namespace

void SplitAppMedia(const AppMediaList& media, AppMediaGroups& photos, AppMediaGroups& videos) {
  // Each list with one more '|' after its last entry, so the last entry matches like the others.
  static const std::string pictures = std::string(kPictureExtensions) + "|";
  static const std::string audio = std::string(kAudioExtensions) + "|";
  static const std::string video = std::string(kVideoExtensions) + "|";
  for (const AppMediaFile& file : media) {
    const std::string key = ExtensionKey(file.name);
    const bool picture = InList(pictures, key);
    const bool moving = !picture && (InList(video, key) || InList(audio, key));
    (moving ? videos : photos)[file.app].push_back(file);
  }
}

}  // namespace qm
