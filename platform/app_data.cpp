/*
 * Resolves the user's home folder from $HOME or the password database, and the data folder from
 * $XDG_DATA_HOME or home plus "/.local/share".
 */
#include "platform/app_data.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace qm {

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    return pw->pw_dir;
  }
  return {};
}

int AppDataFolder(std::string& out) {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
    out = xdg;
  } else {
    const std::string home = HomeFolder();
    if (home.empty()) return ENOENT;
    out = home + "/.local/share";
  }
  // Only trailing slashes go, and a lone root is kept: "/data//" becomes "/data", while "/" stays
  // "/".
  while (out.size() > 1 && out.back() == '/')
    out.pop_back();
  return 0;
}

}  // namespace qm
