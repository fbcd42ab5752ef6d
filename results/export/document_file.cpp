#include "results/export/document_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace qm {
namespace {

std::atomic<unsigned> g_temp_counter{0};

}  // namespace

DocumentFile::~DocumentFile() {
  Discard();
}

void DocumentFile::Discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

int DocumentFile::Open(const std::string& path) {
  Discard();
  path_ = path;
  // O_EXCL never reuses a file that someone else left behind.
  for (int attempt = 0; attempt < 100; ++attempt) {
    // A short name in the same folder: the rename stays on one file system, and a document
    // name near the length limit still gets its temporary file.
    char name[48];
    std::snprintf(name, sizeof name, ".qm-%ld-%u.part", static_cast<long>(::getpid()),
                  g_temp_counter.fetch_add(1));
    size_t slash = path.rfind('/');
    std::string temp =
        (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + name;
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      fd_ = fd;
      temp_ = std::move(temp);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int DocumentFile::Commit(std::string_view bytes) {
  if (fd_ < 0) return EBADF;
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      int code = errno;
      Discard();
      return code;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    int code = errno;
    Discard();
    return code;
  }
  if (::rename(temp_.c_str(), path_.c_str()) != 0) {
    int code = errno;
    Discard();
    return code;
  }
  temp_.clear();
  return 0;
}

int WriteDocument(const std::string& path, std::string_view bytes) {
  DocumentFile file;
  if (int code = file.Open(path)) return code;
  return file.Commit(bytes);
}

}  // namespace qm
