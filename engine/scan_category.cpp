#include "engine/scan_category.h"

namespace qm {
namespace {

constexpr std::array<std::string_view, kScanCategoryCount> kNames = {
    "camera_roll",          "photo_stream", "messages",   "message_attachments", "contacts",
    "call_history",         "notes",        "app_photos", "app_videos",          "whatsapp",
    "whatsapp_attachments", "reminder",     "calendar",   "safari_bookmark"};

}  // namespace

std::string_view CategoryName(ScanCategory category) {
  return kNames[static_cast<size_t>(category)];
}

std::optional<ScanCategory> CategoryFromName(std::string_view name) {
  for (size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return static_cast<ScanCategory>(i);
  return std::nullopt;
}

ScanOptions ScanOptions::All() {
  ScanOptions options;
  for (size_t i = 0; i < kScanCategoryCount; ++i) {
    const auto c = static_cast<ScanCategory>(i);
    if (c != ScanCategory::kReminder && c != ScanCategory::kCalendar &&
        c != ScanCategory::kSafariBookmark)
      options.Set(c);
  }
  return options;
}

}  // namespace qm
