// The categories a scan offers, with the names the command line and the JSON output use.
#pragma once

#include <array>
#include <bitset>
#include <optional>
#include <string_view>

namespace qm {

// The fourteen options of the category page. The last three are offered but never scanned.
enum class ScanCategory {
  kCameraRoll,
  kPhotoStream,
  kMessages,
  kMessageAttachments,
  kContacts,
  kCallHistory,
  kNotes,
  kAppPhotos,
  kAppVideos,
  kWhatsApp,
  kWhatsAppAttachments,
  kReminder,
  kCalendar,
  kSafariBookmark,
};

inline constexpr size_t kScanCategoryCount = 14;

// "camera_roll", "photo_stream", "app_photos", ...
std::string_view CategoryName(ScanCategory category);
std::optional<ScanCategory> CategoryFromName(std::string_view name);

// The ticked options of one scan.
class ScanOptions {
 public:
  static ScanOptions All();  // every category that a scan can fill
  void Set(ScanCategory c, bool on = true) { bits_.set(static_cast<size_t>(c), on); }
  bool Has(ScanCategory c) const { return bits_.test(static_cast<size_t>(c)); }
  bool Empty() const { return bits_.none(); }

 private:
  std::bitset<kScanCategoryCount> bits_;
};

}  // namespace qm
