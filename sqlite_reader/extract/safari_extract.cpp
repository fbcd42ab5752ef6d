#include "sqlite_reader/extract/safari_extract.h"

#include <unordered_map>
#include <unordered_set>

#include "platform/status.h"
#include "sqlite_reader/extract/open_failure.h"
#include "sqlite_reader/page_reader.h"
#include "sqlite_reader/table_read.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {
namespace {

struct Folder {
  uint32_t parent = 0;
  std::u16string title;
};

// The name a folder is shown with: the phone's own folders by what the user sees.
std::u16string ShownName(const std::u16string& title) {
  if (title == kReadingListFolder) return u"Reading List";
  if (title == kFavoritesFolder) return u"Favorites";
  return title;
}

// The folders from the top down to `id`; a loop in the parent keys ends the walk.
std::u16string PathOf(uint32_t id, const std::unordered_map<uint32_t, Folder>& folders) {
  std::u16string path;
  std::unordered_set<uint32_t> seen;
  for (auto it = folders.find(id); it != folders.end() && seen.insert(id).second;
       it = folders.find(id = it->second.parent)) {
    const std::u16string name = ShownName(it->second.title);
    if (name.empty()) continue;
    path = path.empty() ? name : name + u" / " + path;
  }
  return path;
}

}  // namespace

int extractSafariBookmarks(const std::string& path, std::vector<SafariBookmark>& bookmarks,
                           DamageList* damage) {
  bookmarks.clear();
  PageReader reader;
  const int rc = reader.open(path);
  if (rc != kOk) return OpenFailure(rc);
  // Read errors inside the table are not fatal: the rows decoded before them stay.
  std::vector<SafariBookmark> rows;
  readTable(reader, kBookmarks, rows);
  NoteDamage(damage, path, reader.damage);
  // Live folders only: a recovered folder row has lost its key, so nothing can point at it.
  std::unordered_map<uint32_t, Folder> folders;
  for (const SafariBookmark& row : rows) {
    if (row.type == 1 && row.rowId != 0) folders[row.rowId] = {row.parent, row.title};
  }
  for (SafariBookmark& row : rows) {
    if (row.type != 0) continue;
    row.folder = PathOf(row.parent, folders);
    bookmarks.push_back(std::move(row));
  }
  return kOk;
}

}  // namespace qm
