#include "results/export/unique_path.h"

#include <sys/stat.h>

#include "platform/files.h"
#include "results/export/safe_name.h"

namespace qm {
namespace {

// Attempts before giving up; a folder never holds this many copies of one name in practice.
constexpr int kMaxAttempts = 100000;

// An extension longer than this is taken as part of the name, so that cutting a long name keeps
// the name rather than its "extension".
constexpr size_t kMaxExtensionBytes = 32;

}  // namespace

bool PathTaken(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::string UniquePath(const std::string& folder, std::string_view stem,
                       std::string_view extension) {
  for (int n = 0; n <= kMaxAttempts; ++n) {
    const std::string suffix = n == 0 ? std::string() : "(" + std::to_string(n) + ")";
    const size_t room =
        kMaxComponentBytes - std::min(kMaxComponentBytes - 1, extension.size() + suffix.size());
    std::string name(CutUtf8(stem, room));
    name += suffix;
    name += extension;
    const std::string path = JoinPath(folder, name);
    if (!PathTaken(path)) return path;
  }
  return {};
}

std::string UniqueFilePath(const std::string& folder, std::u16string_view fileName) {
  // The extension is kept whole when a long name is cut, so it is made safe on its own.
  const size_t dot = fileName.rfind(u'.');
  if (dot == std::u16string_view::npos || dot == 0 || dot + 1 == fileName.size() ||
      fileName.size() - dot > kMaxExtensionBytes / 4)
    return UniquePath(folder, SafeName(fileName), {});
  const std::string extension = "." + SafeName(fileName.substr(dot + 1), kMaxExtensionBytes);
  return UniquePath(
      folder, SafeName(fileName.substr(0, dot), kMaxComponentBytes - extension.size()), extension);
}

}  // namespace qm
