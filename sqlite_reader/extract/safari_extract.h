// The Safari Bookmarks category: the bookmarks of Bookmarks.db with the path of the folders they
// lie in, the Reading List as a folder of its own, deleted rows included.
#pragma once

#include <string>
#include <vector>

#include "sqlite_reader/read_damage.h"
#include "sqlite_reader/safari_records.h"

namespace qm {

// Replaces `bookmarks` with the bookmarks (rows of type 0) of the database at `path`, live rows
// first in reading order, then the recovered ones. Each gets its folder path from the live folder
// rows its parent key leads through ("Favorites / Travel"); the phone's own folders get their
// shown names ("Favorites", "Reading List"). What the read left out is added to `damage`.
// Returns 0 or the open error.
int extractSafariBookmarks(const std::string& path, std::vector<SafariBookmark>& bookmarks,
                           DamageList* damage = nullptr);

// The title of the folder that holds the Reading List's pages, and the one of Favorites.
inline constexpr char16_t kReadingListFolder[] = u"com.apple.ReadingList";
inline constexpr char16_t kFavoritesFolder[] = u"BookmarksBar";

}  // namespace qm
