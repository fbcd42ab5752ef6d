// The output folder of a decryption run: where it really lies, and how it is made private.
#pragma once

#include <string>

namespace qm {

// The absolute path `path` names, as the kernel would resolve it: the longest existing prefix goes
// through realpath (links and ".." included), the components after it, which do not exist and so
// are no links, are applied lexically.
std::string ResolvedPath(const std::string& path);

// True when `path`, resolved, is `folder` or lies below it.
bool IsSameOrInside(const std::string& path, const std::string& folder);

// Creates `folder` and its missing parents with mode 0700 and sets 0700 on it if it existed.
// Returns 0 or an errno value.
int PreparePrivateFolder(const std::string& folder);

}  // namespace qm
