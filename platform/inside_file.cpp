#include "platform/inside_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/companion_files.h"
#include "platform/files.h"

namespace qm {
namespace {

// Closes a descriptor when it goes out of scope, unless it was handed on.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { Reset(-1); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// The parts of `relative`; false when it is empty or absolute, or a part is empty, "." or "..".
bool SplitParts(std::string_view relative, std::vector<std::string>& parts) {
  if (relative.empty() || relative.front() == '/') return false;
  size_t start = 0;
  while (start <= relative.size()) {
    const size_t end = std::min(relative.find('/', start), relative.size());
    const std::string_view part = relative.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    parts.emplace_back(part);
    start = end + 1;
  }
  return true;
}

std::string RealPath(const std::string& path) {
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                         &std::free);
  return real ? std::string(real.get()) : std::string();
}

// A link met at `folder`/`parts`[0..count): whether it leads to another entry of the folder.
// Only names are resolved here; nothing is opened.
InsideRefusal ClassifyLink(const std::string& folder, const std::vector<std::string>& parts,
                           size_t count) {
  std::string path = folder;
  for (size_t i = 0; i < count; ++i)
    path = JoinPath(path, parts[i]);
  const std::string realFolder = RealPath(folder);
  const std::string target = RealPath(path);
  if (realFolder.empty() || target.empty()) return InsideRefusal::kLinkOut;
  const std::string prefix = realFolder == "/" ? realFolder : realFolder + "/";
  return target.starts_with(prefix) ? InsideRefusal::kLinkInside : InsideRefusal::kLinkOut;
}

InsideRefusal FromErrno(int error) {
  return error == ENOENT || error == ENOTDIR ? InsideRefusal::kMissing : InsideRefusal::kError;
}

struct WalkResult {
  InsideRefusal refusal = InsideRefusal::kNone;
  int error = 0;
  int fd = -1;  // the opened file, when asked for and opened
  uint64_t size = 0;
};

// Walks `relative` from `folder` part by part without following links. Each part is looked at
// first (fstatat without following) and opened only when it is a folder or, as the last part, a
// regular file; the opened file must be the entry that was looked at. With `openLast` false the
// last part is only looked at.
WalkResult Walk(const std::string& folder, std::string_view relative, bool openLast) {
  WalkResult r;
  std::vector<std::string> parts;
  if (!SplitParts(relative, parts)) {
    r.refusal = InsideRefusal::kOutside;
    return r;
  }
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) {
    r.error = errno;
    r.refusal = FromErrno(r.error);
    return r;
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    const char* name = parts[i].c_str();
    struct stat seen;
    if (::fstatat(dir.get(), name, &seen, AT_SYMLINK_NOFOLLOW) != 0) {
      r.error = errno;
      r.refusal = FromErrno(r.error);
      return r;
    }
    if (S_ISLNK(seen.st_mode)) {
      r.refusal = ClassifyLink(folder, parts, i + 1);
      return r;
    }
    if (!last && !S_ISDIR(seen.st_mode)) {
      r.refusal = InsideRefusal::kMissing;  // "3d" as a file: nothing lies below it
      return r;
    }
    if (last && !S_ISREG(seen.st_mode)) {
      r.refusal = InsideRefusal::kNotRegular;
      return r;
    }
    if (last && !openLast) return r;
    const int flags = last ? O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC
                           : O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC;
    Descriptor next(::openat(dir.get(), name, flags));
    if (next.get() < 0) {
      r.error = errno;
      // The entry changed between the look and the open: a link now stands there.
      r.refusal = r.error == ELOOP ? ClassifyLink(folder, parts, i + 1) : FromErrno(r.error);
      return r;
    }
    struct stat opened;
    if (::fstat(next.get(), &opened) != 0) {
      r.error = errno;
      r.refusal = InsideRefusal::kError;
      return r;
    }
    if (opened.st_dev != seen.st_dev || opened.st_ino != seen.st_ino ||
        (last ? !S_ISREG(opened.st_mode) : !S_ISDIR(opened.st_mode))) {
      r.refusal = last ? InsideRefusal::kNotRegular : InsideRefusal::kMissing;
      return r;
    }
    if (!last) {
      dir.Reset(next.Release());
      continue;
    }
    // Reads of a regular file wait as usual.
    const int status = ::fcntl(next.get(), F_GETFL);
    if (status >= 0) ::fcntl(next.get(), F_SETFL, status & ~O_NONBLOCK);
    r.size = static_cast<uint64_t>(opened.st_size);
    r.fd = next.Release();
  }
  return r;
}

}  // namespace

std::string_view InsideRefusalText(InsideRefusal refusal) {
  switch (refusal) {
    case InsideRefusal::kNone:
      return "";
    case InsideRefusal::kMissing:
      return "missing";
    case InsideRefusal::kNotRegular:
      return "not a regular file";
    case InsideRefusal::kLinkOut:
      return "a link out of the backup";
    case InsideRefusal::kLinkInside:
      return "a link to another file of the backup";
    case InsideRefusal::kOutside:
      return "a path that leaves the backup";
    case InsideRefusal::kError:
      return "cannot be read";
  }
  return "";
}

bool IsHostileEntry(InsideRefusal refusal) {
  return refusal != InsideRefusal::kNone && refusal != InsideRefusal::kMissing &&
         refusal != InsideRefusal::kError;
}

InsideFile::InsideFile(InsideFile&& other) noexcept
    : fd_(other.fd_),
      refusal_(other.refusal_),
      error_(other.error_),
      size_(other.size_),
      companions_(std::move(other.companions_)) {
  other.fd_ = -1;
  other.companions_.clear();
}

InsideFile& InsideFile::operator=(InsideFile&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = other.fd_;
    refusal_ = other.refusal_;
    error_ = other.error_;
    size_ = other.size_;
    companions_ = std::move(other.companions_);
    other.fd_ = -1;
    other.companions_.clear();
  }
  return *this;
}

InsideFile::~InsideFile() {
  release();
}

// The record of the companions goes before the descriptor that names it can be reused.
void InsideFile::release() {
  if (!companions_.empty()) ClearCompanionPaths(path());
  companions_.clear();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void InsideFile::attachCompanion(std::string_view suffix, InsideFile companion) {
  if (!ok() || !companion.ok()) return;
  SetCompanionPath(path(), suffix, companion.path());
  companions_.push_back(std::move(companion));
}

std::string InsideFile::path() const {
  return fd_ >= 0 ? "/proc/self/fd/" + std::to_string(fd_) : std::string();
}

InsideFile OpenInsideFolder(const std::string& folder, std::string_view relative) {
  const WalkResult r = Walk(folder, relative, true);
  InsideFile file;
  file.fd_ = r.fd;
  file.refusal_ = r.fd >= 0 ? InsideRefusal::kNone : r.refusal;
  file.error_ = r.error;
  file.size_ = r.size;
  return file;
}

InsideFile OpenPathInsideFolder(const std::string& folder, std::string_view path) {
  std::string_view base = folder;
  while (base.size() > 1 && base.back() == '/')
    base.remove_suffix(1);
  if (base.empty() || path.size() <= base.size() || !path.starts_with(base) ||
      (base != "/" && path[base.size()] != '/'))
    return OpenInsideFolder(folder, "");  // kOutside
  path.remove_prefix(base == "/" ? 1 : base.size() + 1);
  return OpenInsideFolder(folder, path);
}

InsideRefusal ProbeInsideFolder(const std::string& folder, std::string_view relative) {
  return Walk(folder, relative, false).refusal;
}

}  // namespace qm
