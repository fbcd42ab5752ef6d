// Reading files of a folder that may hold hostile entries (a backup): each file is opened
// relative to the folder without following a link anywhere inside it, and taken only when it is a
// regular file. The folder itself may be a link; what lies inside it is checked.
//
// A file opened here is handed on as "/proc/self/fd/N": opening that path opens the very file
// that was checked, never a name that could have been swapped since, so readers that take a
// path read only what was checked while the InsideFile stays open.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// Why an entry was not opened.
enum class InsideRefusal {
  kNone,        // opened: a regular file inside the folder
  kMissing,     // nothing of that name (or a part of the path is not a folder)
  kNotRegular,  // a folder, FIFO, socket or device
  kLinkOut,     // a symbolic link, in the path or the file itself, that leads out of the folder
  kLinkInside,  // a symbolic link to another entry of the folder
  kOutside,     // the path leaves the folder by its text: absolute, "..", "." or empty parts
  kError,       // another failure (see error())
};

// The reason as the program says it, e.g. "not a regular file", "a link out of the backup".
std::string_view InsideRefusalText(InsideRefusal refusal);

// True for the refusals that a hostile or damaged folder causes (every one but kNone, kMissing
// and kError).
bool IsHostileEntry(InsideRefusal refusal);

// One opened file, or the reason it was not opened. Closes its descriptor when it goes.
class InsideFile {
 public:
  InsideFile() = default;
  InsideFile(InsideFile&& other) noexcept;
  InsideFile& operator=(InsideFile&& other) noexcept;
  InsideFile(const InsideFile&) = delete;
  InsideFile& operator=(const InsideFile&) = delete;
  ~InsideFile();

  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  InsideRefusal refusal() const { return refusal_; }
  int error() const { return error_; }  // errno of a kError refusal, else 0
  uint64_t size() const { return size_; }
  // "/proc/self/fd/N" while open; empty otherwise.
  std::string path() const;

  // Keeps `companion` (an opened file read together with this one, such as a database's
  // write-ahead log) open as long as this file, and records its path under this file's path and
  // `suffix` (platform/companion_files.h). A companion that is not open is not kept.
  void attachCompanion(std::string_view suffix, InsideFile companion);

 private:
  void release();
  friend InsideFile OpenInsideFolder(const std::string& folder, std::string_view relative);
  int fd_ = -1;
  InsideRefusal refusal_ = InsideRefusal::kMissing;
  int error_ = 0;
  uint64_t size_ = 0;
  std::vector<InsideFile> companions_;
};

// Opens `folder`/`relative` for reading. `relative` is split at '/'; every part is opened with
// O_NOFOLLOW, the file itself with O_NONBLOCK (a FIFO or device is never waited for: it is
// looked at before it is opened and refused), and the file is checked with fstat to be regular.
InsideFile OpenInsideFolder(const std::string& folder, std::string_view relative);

// The same for a full `path`, which must begin with `folder` followed by '/' (kOutside
// otherwise).
InsideFile OpenPathInsideFolder(const std::string& folder, std::string_view path);

// What lies at `folder`/`relative`, without opening it or following a link: kNone for a regular
// file, else the reason OpenInsideFolder would give.
InsideRefusal ProbeInsideFolder(const std::string& folder, std::string_view relative);

}  // namespace qm
