#include "sqlite_reader/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/status.h"

namespace qm {
namespace {

constexpr uint64_t kReadAheadBytes = 256 * 1024;

int ReadFully(int fd, uint64_t offset, uint8_t* out, uint64_t size) {
  uint64_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return kShortRead;
    done += static_cast<uint64_t>(n);
  }
  return kOk;
}

}  // namespace

FileBytes::~FileBytes() {
  close();
}

void FileBytes::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  image_.reset();
  size_ = 0;
  windowSize_ = 0;
  lastEnd_ = UINT64_MAX;
}

int FileBytes::open(const std::string& path, bool regularOnly) {
  close();
  const int flags = O_RDONLY | O_CLOEXEC | (regularOnly ? O_NONBLOCK : 0);
  fd_ = ::open(path.c_str(), flags);
  if (fd_ < 0) return errno;
  struct stat st;
  int rc = kOk;
  if (::fstat(fd_, &st) != 0)
    rc = errno;
  else if (S_ISDIR(st.st_mode))
    rc = EISDIR;
  else if (regularOnly && !S_ISREG(st.st_mode))
    rc = EINVAL;
  else
    size_ = static_cast<uint64_t>(st.st_size);
  if (rc != kOk) close();
  return rc;
}

void FileBytes::openImage(std::string image) {
  close();
  image_.reset(new uint8_t[image.size() == 0 ? 1 : image.size()]);
  std::memcpy(image_.get(), image.data(), image.size());
  size_ = image.size();
}

int FileBytes::readAt(uint64_t offset, uint8_t* out, uint32_t size) const {
  if (!isOpen()) return kInvalidInput;
  if (offset > size_ || size > size_ - offset) return kShortRead;
  if (image_) {
    std::memcpy(out, image_.get() + offset, size);
    return kOk;
  }
  const bool forward =
      lastEnd_ != UINT64_MAX && offset >= lastEnd_ && offset - lastEnd_ < kReadAheadBytes;
  lastEnd_ = offset + size;
  if (offset >= windowStart_ && offset + size <= windowStart_ + windowSize_) {
    std::memcpy(out, window_.data() + (offset - windowStart_), size);
    return kOk;
  }
  if (!forward || size > kReadAheadBytes) return ReadFully(fd_, offset, out, size);
  // A forward run: fetch the next window and serve from it. The window never needs to be larger
  // than the file, so a small file does not pay for a full one.
  const uint64_t want = std::min<uint64_t>(kReadAheadBytes, size_);
  if (window_.size() < want) window_.resize(want);
  windowSize_ = std::min<uint64_t>(kReadAheadBytes, size_ - offset);
  windowStart_ = offset;
  const int rc = ReadFully(fd_, offset, window_.data(), windowSize_);
  if (rc != kOk) {
    windowSize_ = 0;
    return rc;
  }
  std::memcpy(out, window_.data(), size);
  return kOk;
}

}  // namespace qm
