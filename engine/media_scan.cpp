// The file categories: walks over the manifest that keep the pictures, audio and video files.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/backup_engine.h"
#include "engine/content_type.h"
#include "engine/media_names.h"
#include "platform/status.h"
#include "platform/utf.h"
#include "sqlite_reader/record_sort.h"

namespace qm {
namespace {

constexpr std::string_view kCameraRollMarker = "CameraRollDomain-Media/DCIM/";
constexpr std::string_view kPhotoStreamMarker = "MediaDomain-Media/PhotoStreamsData/";
constexpr std::string_view kAttachmentMarker = "/Attachments/";
constexpr std::string_view kAppDomainMarker = "AppDomain-";
constexpr std::string_view kWhatsAppMarker = "net.whatsapp.WhatsApp";
// Newer WhatsApp versions keep the chat database and its media in their app group's domain.
constexpr std::string_view kWhatsAppGroupDomain =
    "AppDomainGroup-group.net.whatsapp.WhatsApp.shared-";

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// A candidate backup file that exists and whose content was recognised.
struct Candidate {
  std::u16string path;
  std::string_view extension;  // empty when not recognised
  uint32_t size = 0;           // low 32 bits of the file size
};

// Looks up the backup file of `entry`. False when it is missing or no regular file of the backup
// (the engine then names it among the skipped files).
bool Examine(BackupEngine& engine, const ManifestEntry& entry, Candidate& out) {
  out.path = engine.PathOf(entry.fileID);
  if (out.path.empty()) return false;
  const InsideFile file = engine.OpenBackupFile(out.path, entry.key);
  if (!file.ok()) return false;
  out.size = static_cast<uint32_t>(file.size());
  out.extension = DetectContentType(file.path());
  return true;
}

// progress + weight * done / total, without overflow.
int Share(int32_t progress, int64_t weight, size_t done, size_t total) {
  return static_cast<int>(progress +
                          weight * static_cast<int64_t>(done) / static_cast<int64_t>(total));
}

}  // namespace

int BackupEngine::ScanCameraRoll(MediaList& cameraRoll, MediaList& photoStream) {
  const size_t total = manifest.size();
  for (size_t i = 0; i < total; ++i) {
    const ManifestEntry& entry = manifest[i];
    MediaList* target = nullptr;
    if (Contains(entry.key, kCameraRollMarker))
      target = &cameraRoll;
    else if (Contains(entry.key, kPhotoStreamMarker))
      target = &photoStream;
    if (target != nullptr) {
      Candidate file;
      if (!Examine(*this, entry, file)) continue;
      if (!file.extension.empty())
        target->push_back(MediaFile{file.size, MediaBaseName(entry.key), std::move(file.path)});
    }
    if (const int answer = Report(Share(progress, 2 * int64_t{step}, i + 1, total))) return answer;
  }
  SortByName(cameraRoll);
  SortByName(photoStream);
  progress += 2 * step;
  return kOk;
}

int BackupEngine::ScanMessageAttachments(AttachmentList& attachments) {
  const size_t total = manifest.size();
  for (size_t i = 0; i < total; ++i) {
    const ManifestEntry& entry = manifest[i];
    if (Contains(entry.key, kAttachmentMarker)) {
      Candidate file;
      if (!Examine(*this, entry, file)) continue;
      if (!file.extension.empty() && file.size != 0) {
        attachments.push_back(AttachmentFile{0, file.size,
                                             RetypedName(MediaBaseName(entry.key), file.extension),
                                             std::move(file.path)});
      }
    }
    if (const int answer = Report(Share(progress, step, i + 1, total))) return answer;
  }
  SortByName(attachments);
  progress += step;
  return kOk;
}

int BackupEngine::ScanAppMedia(AppMediaList& media) {
  whatsAppAttachments.clear();
  const size_t total = manifest.size();
  for (size_t i = 0; i < total; ++i) {
    const ManifestEntry& entry = manifest[i];
    if (Contains(entry.key, kAppDomainMarker) || entry.key.starts_with(kWhatsAppGroupDomain)) {
      Candidate file;
      if (!Examine(*this, entry, file)) continue;
      if (!file.extension.empty()) {
        std::u16string name = RetypedName(MediaBaseName(entry.key), file.extension);
        if (Contains(entry.key, kWhatsAppMarker)) {
          if (file.size != 0)
            whatsAppAttachments.push_back(
                MediaFile{file.size, std::move(name), std::move(file.path)});
        } else {
          media.push_back(
              AppMediaFile{file.size, AppKeyOf(entry.key), std::move(name), std::move(file.path)});
        }
      }
    }
    if (const int answer = Report(Share(progress, 2 * int64_t{step}, i + 1, total))) return answer;
  }
  SortByName(media);
  SortByName(whatsAppAttachments);
  progress += step;
  return kOk;
}

int BackupEngine::ScanWhatsAppAttachments(MediaList& media) {
  media.insert(media.end(), whatsAppAttachments.begin(), whatsAppAttachments.end());
  progress += step;
  return Report(progress);
}

}  // namespace qm
