#include "shell/program_directory.h"

#include <unistd.h>

#include <vector>

namespace qm {

std::string FolderOfPath(const std::string& exePath) {
  size_t slash = exePath.rfind('/');
  if (slash == std::string::npos) return std::string();
  return exePath.substr(0, slash + 1);
}

const std::string& ProgramDirectory() {
  static const std::string dir = [] {
    std::vector<char> buf(4096);
    for (;;) {
      ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
      if (n < 0) return std::string();
      if (static_cast<size_t>(n) < buf.size()) return FolderOfPath(std::string(buf.data(), n));
      buf.resize(buf.size() * 2);
    }
  }();
  return dir;
}

}  // namespace qm
