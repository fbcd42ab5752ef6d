/*
 * Wraps POSIX file calls: existence tests through stat or lstat, whole-file and chunked reads
 * built on ReadFull, whole-file writes, creation of nested folders and path joining. Errors come
 * back as errno values and success as kOk; Fd closes each opened descriptor on every return path.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/status.h"

namespace qm {
namespace {

// Closes a descriptor when it goes out of scope.
struct Fd {
  // -1 means there is nothing to close.
  int fd;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

// read() until `len` bytes or end of file; returns the count, or -1 with errno set.
ssize_t ReadFull(int fd, char* buf, size_t len) {
  size_t got = 0;
  while (got < len) {
    const ssize_t n = ::read(fd, buf + got, len - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    // A zero count is end of file, so a result shorter than len tells the caller that the file has
    // ended.
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

}  // namespace

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool EntryExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::optional<uint64_t> FileSize(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

int ReadWholeFile(const std::string& path, std::string& out, uint64_t maxBytes) {
  out.clear();
  Fd f(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (f.fd < 0) return errno;
  struct stat st;
  if (::fstat(f.fd, &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  // The size fstat reports is checked before anything is allocated.
  if (static_cast<uint64_t>(st.st_size) > maxBytes) return kInvalidInput;
  out.resize(static_cast<size_t>(st.st_size));
  const ssize_t n = ReadFull(f.fd, out.data(), out.size());
  if (n < 0) return errno;
  // The file may have shrunk since fstat, so out keeps only the bytes actually read.
  out.resize(static_cast<size_t>(n));
  return kOk;
}

int ReadFileChunks(const std::string& path, size_t chunkSize,
                   const std::function<int(std::string_view chunk)>& sink) {
  Fd f(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (f.fd < 0) return errno;
  // A chunk size of 0 becomes 1, so the buffer is never empty and each read makes progress.
  std::vector<char> buf(chunkSize == 0 ? 1 : chunkSize);
  for (;;) {
    const ssize_t n = ReadFull(f.fd, buf.data(), buf.size());
    if (n < 0) return errno;
    if (n == 0) return kOk;
    if (int rc = sink(std::string_view(buf.data(), static_cast<size_t>(n)))) return rc;
    // ReadFull is short only at end of file, so a partial chunk is the last one: a 10-byte file
    // read with chunkSize 4 hands 4, 4 and then 2 bytes to sink.
    if (static_cast<size_t>(n) < buf.size()) return kOk;
  }
}

int WriteWholeFile(const std::string& path, std::string_view data) {
  Fd f(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (f.fd < 0) return errno;
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(f.fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(n);
  }
  return kOk;
}

int MakeDirectories(const std::string& path, unsigned mode) {
  if (path.empty()) return ENOENT;
  // mkdir runs on each prefix that ends before a '/' and then on the whole path: "a/b/c" tries
  // "a", "a/b" and "a/b/c". Starting at 1 skips the bare "/" of an absolute path.
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/') continue;
    const std::string part = path.substr(0, pos);
    // Ignoring EEXIST lets existing parents pass, even one that is a file; the DirectoryExists
    // check at the end catches that case.
    if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return errno;
  }
  return DirectoryExists(path) ? kOk : ENOTDIR;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string out(folder);
  while (!name.empty() && name.front() == '/')
    name.remove_prefix(1);
  // Exactly one separator: folder "a/" with name "/b" gives "a/b", and an empty folder gives "/b".
  if (out.empty() || out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

}  // namespace qm
