// FileBytes: the bytes of one file read at offsets, from an open descriptor or from an image held
// in memory. Reads that run forward through the file are served a window at a time (read-ahead),
// so walking pages in file order costs few system calls.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qm {

class FileBytes {
 public:
  FileBytes() = default;
  ~FileBytes();
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  // Opens `path` for reading. Returns 0 or an errno value (EISDIR for a folder). With
  // `regularOnly` anything but a regular file is refused (EINVAL), a FIFO never waited for.
  int open(const std::string& path, bool regularOnly = false);
  void openImage(std::string image);
  void close();
  bool isOpen() const { return fd_ >= 0 || image_ != nullptr; }
  uint64_t size() const { return size_; }

  // Reads `size` bytes at `offset`. Returns 0, kShortRead when they pass the end of the file, or
  // an errno value.
  int readAt(uint64_t offset, uint8_t* out, uint32_t size) const;

 private:
  int fd_ = -1;
  std::unique_ptr<uint8_t[]> image_;
  uint64_t size_ = 0;
  mutable std::vector<uint8_t> window_;
  mutable uint64_t windowStart_ = 0;
  mutable uint64_t windowSize_ = 0;
  mutable uint64_t lastEnd_ = UINT64_MAX;
};

}  // namespace qm
