/*
 * Resolves paths the way the kernel would, even when their tail does not exist yet, so that
 * containment checks see through links and "..". It also creates private folders. ResolvedPath
 * backs off one component at a time until realpath succeeds, then replays the dropped components
 * lexically. IsSameOrInside compares two such results.
 */
#include "tools/decrypt/output_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/files.h"
#include "platform/status.h"

namespace qm {

std::string ResolvedPath(const std::string& path) {
  std::string head = path.empty() ? "." : path;
  // Components are pushed as they are stripped from the end, so they must be replayed in reverse.
  std::vector<std::string> rest;  // components after `head`, last first
  for (;;) {
    char resolved[PATH_MAX];
    if (::realpath(head.c_str(), resolved) != nullptr) {
      std::string out = resolved;
      // For example, "/a/new/../b" with only /a existing resolves /a, appends "new", pops it for
      // "..", then appends "b", giving "/a/b".
      for (auto it = rest.rbegin(); it != rest.rend(); ++it) {
        if (it->empty() || *it == ".") continue;
        if (*it == "..") {
          const size_t slash = out.find_last_of('/');
          out = slash == 0 || slash == std::string::npos ? "/" : out.substr(0, slash);
        } else {
          out = JoinPath(out, *it);
        }
      }
      return out;
    }
    // When even the root or the current folder does not resolve, the input is returned unchanged.
    if (head == "/" || head == ".") return path;  // nothing resolves: leave the path as given
    const size_t slash = head.find_last_of('/');
    if (slash == std::string::npos) {
      rest.push_back(head);
      head = ".";
    } else {
      rest.push_back(head.substr(slash + 1));
      // A component directly under the root leaves "/" as the head rather than an empty string.
      head = slash == 0 ? "/" : head.substr(0, slash);
    }
  }
}

bool IsSameOrInside(const std::string& path, const std::string& folder) {
  const std::string inner = ResolvedPath(path);
  const std::string outer = ResolvedPath(folder);
  if (inner == outer) return true;
  // The trailing slash keeps "/out2" from counting as inside "/out". An outer path of "/" already
  // ends in one.
  const std::string prefix = outer.back() == '/' ? outer : outer + "/";
  return inner.compare(0, prefix.size(), prefix) == 0;
}

int PreparePrivateFolder(const std::string& folder) {
  if (int rc = MakeDirectories(folder, 0700)) return rc;
  // chmod also applies 0700 to a folder that already existed, and it is not reduced by the umask.
  if (::chmod(folder.c_str(), 0700) != 0) return errno;
  return kOk;
}

}  // namespace qm
