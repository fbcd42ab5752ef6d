#include "engine/scan_results.h"

namespace qm {
namespace {

template <typename Record>
void AddRecords(const std::vector<Record>& records, CategoryCount& count) {
  for (const Record& r : records)
    (r.deleted != 0 ? count.deleted : count.live) += 1;
}

template <typename Key, typename Record>
void AddRecords(const std::map<Key, std::vector<Record>>& groups, CategoryCount& count) {
  for (const auto& [key, records] : groups)
    AddRecords(records, count);
}

size_t GroupedSize(const AppMediaGroups& groups) {
  size_t n = 0;
  for (const auto& [app, files] : groups)
    n += files.size();
  return n;
}

}  // namespace

CategoryCount CountOf(const ScanResults& results, ScanCategory category) {
  CategoryCount count;
  switch (category) {
    case ScanCategory::kCameraRoll:
      count.live = results.cameraRoll.size();
      break;
    case ScanCategory::kPhotoStream:
      count.live = results.photoStream.size();
      break;
    case ScanCategory::kMessages:
      AddRecords(results.messages, count);
      break;
    case ScanCategory::kMessageAttachments:
      count.live = results.messageAttachments.size();
      break;
    case ScanCategory::kContacts:
      AddRecords(results.contacts, count);
      break;
    case ScanCategory::kCallHistory:
      AddRecords(results.callHistory, count);
      break;
    case ScanCategory::kNotes:
      AddRecords(results.notes, count);
      break;
    case ScanCategory::kAppPhotos:
      count.live = GroupedSize(results.appPhotos);
      break;
    case ScanCategory::kAppVideos:
      count.live = GroupedSize(results.appVideos);
      break;
    case ScanCategory::kWhatsApp:
      AddRecords(results.whatsApp, count);
      break;
    case ScanCategory::kWhatsAppAttachments:
      count.live = results.whatsAppAttachments.size();
      break;
    case ScanCategory::kCalendar:
      AddRecords(results.calendar, count);
      break;
    case ScanCategory::kSafariBookmark:
      AddRecords(results.safariBookmarks, count);
      break;
    case ScanCategory::kReminder:
      AddRecords(results.reminders, count);
      break;
  }
  return count;
}

}  // namespace qm
