// The one table of the scan's categories: for each, the step that fills it, its names on the
// command line, the category page and the result tree, where its export goes, the database it
// reads and the item kind its records become. Adding a category is one entry here plus its
// reader, its records' container and their views.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/scan_category.h"

namespace qm {

// The steps of a scan, in the order they run. A step may fill two categories (Camera Roll and
// Photo Stream, App Photos and App Videos).
enum class ScanStep : uint8_t {
  kCameraRoll,
  kMessages,
  kMessageAttachments,
  kContacts,
  kCallHistory,
  kNotes,
  kAppMedia,
  kWhatsApp,
  kWhatsAppAttachments,
  kCalendar,
  kSafariBookmarks,
  kReminders,
  kNone,  // offered on the category page, not scanned
};

// Which branch of the result tree holds a category's node.
enum class TreeRoot : uint8_t { kPhotos, kMessages };

struct CategoryInfo {
  ScanCategory category;
  ScanStep step;
  std::string_view name;      // command line and JSON: "camera_roll"
  std::string_view option;    // check box of the category page: "OptCameraRoll"
  std::string_view treeKey;   // language key of its tree node: "NodeCameraRoll"
  std::string_view treeText;  // the node's text before a language is loaded
  TreeRoot root;
  bool hasDeleted;                // records with a deleted marker: a "Deleted" view in the tree
  std::string_view exportName;    // its line on the export's front page
  std::string_view exportUnit;    // what it counts there: "files", "messages", ...
  std::string_view exportFolder;  // folder of its export documents and files
  // File IDs of the database it reads, the first one present first; none for file categories
  // and for WhatsApp, whose database is found through the manifest.
  std::array<std::string_view, 2> databases;
  int32_t itemKind;  // the item kind its records are recovered as (0: none)
};

// Every category, in the order of the category page, the command line's listing and the
// export's front page.
std::span<const CategoryInfo> Categories();
const CategoryInfo& InfoOf(ScanCategory category);
// The category whose records become `itemKind`; null for an unknown number.
const CategoryInfo* InfoOfItemKind(int32_t itemKind);

}  // namespace qm
