// Free names for recovered files: a name already taken in its folder gets "(1)", "(2)", ...
// before its extension, so nothing already in the export folder is ever overwritten.
#pragma once

#include <string>
#include <string_view>

namespace qm {

// `folder` + "/" + `stem` + `extension` when nothing (not even a dangling link) has that path;
// otherwise the first free `stem` + "(n)" + `extension` for n = 1, 2, ... The stem is cut at a
// character boundary where needed so the name stays within kMaxComponentBytes. `stem` and
// `extension` must already be safe names (SafeName); `extension` includes its dot. Empty when
// no free name is found.
std::string UniquePath(const std::string& folder, std::string_view stem,
                       std::string_view extension);

// UniquePath for a whole file name read from the backup: the name is made safe (SafeName) and
// split at its last dot into stem and extension.
std::string UniqueFilePath(const std::string& folder, std::u16string_view fileName);

// True when something exists at `path` (a link is not followed).
bool PathTaken(const std::string& path);

}  // namespace qm
