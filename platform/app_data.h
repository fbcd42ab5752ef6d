// The user's folders: the application-data folder and the home folder.
#pragma once

#include <string>

namespace qm {

// The user's application-data folder: $XDG_DATA_HOME when set and absolute, else
// $HOME/.local/share. Returns 0 and sets `out` (no trailing '/'), or ENOENT when neither can
// be resolved.
int AppDataFolder(std::string& out);

// $HOME, or the password database's home folder; empty when neither is known.
std::string HomeFolder();

}  // namespace qm
