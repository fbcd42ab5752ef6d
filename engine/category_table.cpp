#include "engine/category_table.h"

#include "engine/file_ids.h"

namespace qm {
namespace {

using SC = ScanCategory;
using Step = ScanStep;
using Root = TreeRoot;

// clang-format off
constexpr CategoryInfo kTable[] = {
    // category, step, name, check box, tree key, tree text, tree branch, deleted view,
    // front-page name, unit, export folder, database files, item kind
    {SC::kCameraRoll, Step::kCameraRoll, "camera_roll", "OptCameraRoll", "NodeCameraRoll",
     "Camera Roll (0)", Root::kPhotos, false,
     "Camera Roll", "files", "Camera Roll", {}, 1},
    {SC::kPhotoStream, Step::kCameraRoll, "photo_stream", "OptPhotoStream", "NodePhotoStream",
     "Photo Stream (0)", Root::kPhotos, false,
     "Photo Stream", "files", "Photo Stream", {}, 2},
    {SC::kAppPhotos, Step::kAppMedia, "app_photos", "OptAppPhotos", "NodeAppPhotos",
     "App Photos (0)", Root::kPhotos, false,
     "App Photos", "files", "App Photos", {}, 3},
    {SC::kAppVideos, Step::kAppMedia, "app_videos", "OptAppVideos", "NodeAppVideos",
     "App Videos (0)", Root::kPhotos, false,
     "App Videos", "files", "App Video", {}, 4},
    {SC::kMessages, Step::kMessages, "messages", "OptMessages", "NodeMessages",
     "Messages (0)", Root::kMessages, true,
     "Messages", "messages", "Message", {kSmsDbFileId}, 5},
    {SC::kMessageAttachments, Step::kMessageAttachments, "message_attachments", "OptMessageAtts",
     "NodeMessageAttachments", "Messages Attachments (0)", Root::kMessages, false,
     "Message Attachments", "files", "Message Attachments", {}, 6},
    {SC::kContacts, Step::kContacts, "contacts", "OptContacts", "NodeContacts",
     "Contacts (0)", Root::kMessages, true,
     "Contacts", "contacts", "Contacts", {kAddressBookFileId}, 7},
    // Newer systems keep the calls in a Core Data store; older ones in call_history.db.
    {SC::kCallHistory, Step::kCallHistory, "call_history", "OptCallHistory", "NodeCallHistory",
     "Call History (0)", Root::kMessages, true,
     "Call History", "calls", "CallHistory", {kCallHistoryStoreFileId, kCallHistoryDbFileId}, 8},
    {SC::kNotes, Step::kNotes, "notes", "OptNotes", "NodeNotes",
     "Notes (0)", Root::kMessages, true,
     "Notes", "notes", "Notes", {kNotesFileId}, 9},
    {SC::kWhatsApp, Step::kWhatsApp, "whatsapp", "WhatsApp", "NodeWhatsApp",
     "WhatsApp (0)", Root::kMessages, true,
     "WhatsApp", "messages", "WhatsApp Message", {}, 10},
    {SC::kWhatsAppAttachments, Step::kWhatsAppAttachments, "whatsapp_attachments",
     "OptWhatsAppAtts", "NodeWhatsAppAttachments", "WhatsApp Attachments (0)", Root::kMessages, false,
     "WhatsApp Attachments", "files", "WhatsApp Attachments", {}, 11},
    // Newer phones keep reminders in the Reminders app's stores, found through the manifest;
    // older ones among the calendar's items.
    {SC::kReminder, Step::kReminders, "reminders", "OptReminder", "NodeReminder",
     "Reminder (0)", Root::kMessages, true,
     "Reminders", "reminders", "Reminders", {kCalendarFileId}, 14},
    {SC::kCalendar, Step::kCalendar, "calendar", "OptCalendar", "NodeCalendar",
     "Calendar (0)", Root::kMessages, true,
     "Calendar", "events", "Calendar", {kCalendarFileId}, 12},
    {SC::kSafariBookmark, Step::kSafariBookmarks, "safari_bookmarks", "SafariBookmark",
     "NodeSafariBookmark", "Safari Bookmark (0)", Root::kMessages, true,
     "Safari Bookmarks", "bookmarks", "Safari Bookmarks",
     {kSafariBookmarksFileId, kSafariAppBookmarksFileId}, 13},
};
// clang-format on
static_assert(std::size(kTable) == kScanCategoryCount);

// The table indexed by category number.
constexpr std::array<const CategoryInfo*, kScanCategoryCount> ByCategory() {
  std::array<const CategoryInfo*, kScanCategoryCount> index{};
  for (const CategoryInfo& info : kTable)
    index[static_cast<size_t>(info.category)] = &info;
  return index;
}
constexpr auto kByCategory = ByCategory();

}  // namespace

std::span<const CategoryInfo> Categories() {
  return kTable;
}

const CategoryInfo& InfoOf(ScanCategory category) {
  return *kByCategory[static_cast<size_t>(category)];
}

const CategoryInfo* InfoOfItemKind(int32_t itemKind) {
  if (itemKind == 0) return nullptr;
  for (const CategoryInfo& info : kTable)
    if (info.itemKind == itemKind) return &info;
  return nullptr;
}

}  // namespace qm
