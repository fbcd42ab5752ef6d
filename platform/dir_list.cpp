/*
 * Lists a folder with readdir and classifies each entry with fstatat, relative to the open
 * directory.
 */
#include "platform/dir_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace qm {

bool ListDirectory(const std::string& folder, std::vector<DirEntry>& out) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return false;
  const int dfd = ::dirfd(dir);
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    DirEntry entry;
    entry.name = name;
    struct stat st;
    // Flags 0 make fstatat follow links, so a link to a directory counts as one. An entry that
    // cannot be examined is still added, with size 0, not as a directory.
    if (::fstatat(dfd, e->d_name, &st, 0) == 0) {
      entry.isDirectory = S_ISDIR(st.st_mode);
      if (S_ISREG(st.st_mode)) entry.size = static_cast<uint64_t>(st.st_size);
    }
    out.push_back(std::move(entry));
  }
  ::closedir(dir);
  return true;
}

}  // namespace qm
