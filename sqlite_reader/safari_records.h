// Records of Safari's bookmark database (Bookmarks.db): its bookmarks, the Reading List's pages
// among them, each with the path of the folders it lies in.
#pragma once

#include <cstdint>
#include <string>

namespace qm {

// One row of `bookmarks`: a bookmark (type 0) or a folder (type 1).
struct SafariBookmark {
  uint32_t deleted = 0;  // recovered from free space, or kept by the phone marked deleted
  uint32_t rowId = 0;    // id; 0 for recovered rows
  uint32_t parent = 0;   // id of the folder it lies in
  uint32_t type = 0;     // 0 a bookmark, 1 a folder
  std::u16string title;
  std::u16string url;
  std::u16string folder;  // the folders from the top down, joined by " / "
};

}  // namespace qm
