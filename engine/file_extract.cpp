#include "engine/file_extract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/content_type.h"
#include "engine/media_kinds.h"
#include "platform/files.h"
#include "platform/status.h"
#include "platform/utf.h"

namespace qm {
namespace {

// Closes a descriptor when it goes out of scope.
class FileHandle {
 public:
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int fd() const { return fd_; }
  void Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// The two open ends of a copy. `size` is the source's size when it was opened.
struct CopyPair {
  FileHandle source{-1};
  FileHandle destination{-1};
  uint64_t size = 0;
};

// Opens `source` for reading and `destination` for writing, emptying the destination only after
// making sure it is a regular file other than the source. A link in the destination's place is
// never followed: it could point at any file, the backup's own included. Returns 0 or
// kInvalidInput.
int OpenCopyPair(const std::string& source, const std::string& destination, mode_t mode,
                 CopyPair& pair) {
  // O_NONBLOCK: a FIFO in place of a backup file must not stall the copy; it is refused below.
  pair.source.Reset(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat in;
  if (pair.source.fd() < 0 || ::fstat(pair.source.fd(), &in) != 0 || !S_ISREG(in.st_mode))
    return kInvalidInput;
  pair.destination.Reset(
      ::open(destination.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, mode));
  struct stat out;
  if (pair.destination.fd() < 0 || ::fstat(pair.destination.fd(), &out) != 0 ||
      !S_ISREG(out.st_mode))
    return kInvalidInput;
  if (in.st_dev == out.st_dev && in.st_ino == out.st_ino) return kInvalidInput;
  if (::ftruncate(pair.destination.fd(), 0) != 0) return errno;
  pair.size = static_cast<uint64_t>(in.st_size);
  return kOk;
}

int WriteAll(int fd, const char* data, size_t len) {
  while (len > 0) {
    const ssize_t n = ::write(fd, data, len);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += n;
    len -= static_cast<size_t>(n);
  }
  return kOk;
}

// Copies pair.size bytes chunk by chunk, reading at explicit offsets, and hands the percentage
// done after each chunk to `report`, whose non-zero answer ends the copy and is returned.
// Returns 0, kShortRead when the source ends early, or the errno of a failed read or write.
int CopyChunks(const CopyPair& pair, const std::function<int(int percent)>& report) {
  std::vector<char> buffer(kCopyChunkSize);
  uint64_t copied = 0;
  while (copied < pair.size) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kCopyChunkSize, pair.size - copied));
    const ssize_t got = ::pread(pair.source.fd(), buffer.data(), want, static_cast<off_t>(copied));
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return kShortRead;
    if (const int rc = WriteAll(pair.destination.fd(), buffer.data(), static_cast<size_t>(got)))
      return rc;
    copied += static_cast<uint64_t>(got);
    if (const int answer = report(static_cast<int>(copied * 100 / pair.size))) return answer;
  }
  return kOk;
}

std::string ParentFolder(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

int ExtractForPreview(const std::u16string& workFolder, const std::u16string& source,
                      std::u16string& tempPath, ProgressCallback callback, void* user) {
  const std::string sourcePath = Utf16ToUtf8(source);
  const std::string_view extension = DetectContentType(sourcePath);
  if (extension.empty()) return kInvalidInput;
  const char* name = nullptr;
  switch (KindOfExtension(extension)) {
    case MediaKind::kPicture:
      name = kPreviewPictureName;
      break;
    case MediaKind::kAudio:
      name = kPreviewAudioName;
      break;
    case MediaKind::kVideo:
      name = kPreviewVideoName;
      break;
    case MediaKind::kNone:
      return kOk;
  }
  tempPath = workFolder + Utf8ToUtf16(name);
  CopyPair pair;
  if (const int rc = OpenCopyPair(sourcePath, Utf16ToUtf8(tempPath), 0600, pair)) return rc;
  const int rc = CopyChunks(
      pair, [&](int percent) { return callback != nullptr ? callback(user, percent) : 0; });
  if (rc != kOk) return rc;
  if (callback != nullptr) callback(user, 100);
  return kOk;
}

int CopyOut(const std::u16string& source, const std::u16string& destination,
            CopyProgressCallback callback, void* user) {
  const std::string destinationPath = Utf16ToUtf8(destination);
  const std::string folder = ParentFolder(destinationPath);
  if (!folder.empty()) MakeDirectories(folder);
  CopyPair pair;
  if (OpenCopyPair(Utf16ToUtf8(source), destinationPath, 0666, pair) != kOk) {
    if (callback != nullptr) callback(user, 100, kInvalidInput, destination);
    return kInvalidInput;
  }
  if (pair.size == 0) return kOk;
  bool stopped = false;
  const int rc = CopyChunks(pair, [&](int percent) {
    const int answer = callback != nullptr ? callback(user, percent, kOk, destination) : 0;
    stopped = answer != 0;
    return answer;
  });
  if (stopped) return rc;
  if (callback != nullptr) callback(user, 100, rc, destination);
  return rc;
}

}  // namespace qm
