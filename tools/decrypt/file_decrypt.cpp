/*
 * Decrypts backup files with AES-CBC into hidden part files that get their final names only after
 * success. StreamDecrypt reads the source in kDecryptChunkBytes steps, feeds the cipher and writes
 * plain bytes to a PrivateOutput up to a limit, collecting the first 16 plain bytes on the way.
 * DecryptFileTo adds the recorded-length check, WritePrivateFile writes given bytes, and
 * DecryptManifestDb tries padded and then unpadded decryption until the SQLite header comes out. A
 * PrivateOutput that was not committed deletes its part file when destroyed.
 */
#include "tools/decrypt/file_decrypt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/status.h"
#include "tools/decrypt/aes_cbc_stream.h"

namespace qm {
namespace {

// 16 bytes including the trailing NUL, which the explicit length keeps.
constexpr std::string_view kSqliteHeader{"SQLite format 3\0", 16};

// error may be null; errno codes from the file calls are passed through as the return code.
int Fail(std::string* error, std::string text, int code = kInvalidInput) {
  if (error) *error = std::move(text);
  return code;
}

// The part file beside `outPath`: same folder, a dot in front, ".part" behind.
std::string PartPathFor(const std::string& outPath) {
  const size_t slash = outPath.rfind('/');
  const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  // "/out/abc" gives "/out/.abc.part", and "abc" with no slash gives ".abc.part".
  return outPath.substr(0, nameAt) + "." + outPath.substr(nameAt) + ".part";
}

// An output file that exists only under its part name until Commit.
class PrivateOutput {
 public:
  explicit PrivateOutput(const std::string& outPath)
      : outPath_(outPath), partPath_(PartPathFor(outPath)) {}
  // open_ stays true until the rename succeeds, so every failure path deletes the part file.
  ~PrivateOutput() {
    if (fd_ >= 0) ::close(fd_);
    if (open_) ::unlink(partPath_.c_str());
  }

  int Open() {
    // O_NOFOLLOW refuses a link at the part path, and O_TRUNC drops what an earlier part file
    // held.
    fd_ = ::open(partPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) return errno;
    open_ = true;
    // An existing part file keeps its old mode under O_TRUNC, and the creation mode can only be
    // narrowed by the umask, so the mode is set again here.
    if (::fchmod(fd_, 0600) != 0) return errno;
    return 0;
  }

  int Write(std::string_view data) {
    while (!data.empty()) {
      // A short write continues with the remaining bytes, and a write interrupted by EINTR is
      // retried.
      const ssize_t n = ::write(fd_, data.data(), data.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      data.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
  }

  int Commit() {
    const int fd = fd_;
    // fd_ is cleared before close so the destructor never closes it a second time, even when close
    // fails.
    fd_ = -1;
    if (::close(fd) != 0) return errno;
    if (::rename(partPath_.c_str(), outPath_.c_str()) != 0) return errno;
    open_ = false;
    return 0;
  }

 private:
  std::string outPath_;
  std::string partPath_;
  int fd_ = -1;
  bool open_ = false;
};

struct InputFile {
  int fd = -1;
  ~InputFile() {
    if (fd >= 0) ::close(fd);
  }
};

// Streams `sourcePath` through the cipher into `out`, keeping at most `limit` plain bytes.
// `head` receives the first 16 plain bytes. Sets `plainTotal` to the plain length before the cut.
int StreamDecrypt(const std::string& sourcePath, std::string_view key, bool padded, uint64_t limit,
                  PrivateOutput* out, uint64_t* plainTotal, std::string* head, std::string* error) {
  InputFile in;
  in.fd = ::open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (in.fd < 0) return Fail(error, std::string("cannot open: ") + std::strerror(errno));
  struct stat st;
  if (::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) return Fail(error, "not a regular file");
  // Ciphertext must be whole 16-byte blocks, and a padded file needs at least its padding block,
  // so an empty padded file is refused.
  if (st.st_size % 16 != 0 || (padded && st.st_size == 0)) {
    return Fail(error, "length " + std::to_string(st.st_size) +
                           " is not a whole number of AES blocks (plain or cut file)");
  }
  AesCbcStream cipher;
  if (!cipher.Init(key, AesCbcStream::Direction::kDecrypt, padded)) {
    return Fail(error, "cipher set-up failed");
  }
  std::vector<char> buf(kDecryptChunkBytes);
  std::string plain;
  uint64_t total = 0;
  auto emit = [&](std::string_view bytes) -> int {
    // The head fills from the first plain bytes whatever the limit is.
    if (head->size() < 16) head->append(bytes.substr(0, 16 - head->size()));
    // With limit 10 and a first 16-byte output, room is 10, keep is 10 and total becomes 16; later
    // outputs find room 0 and write nothing, but total keeps growing to the full plain length.
    const uint64_t room = total < limit ? limit - total : 0;
    total += bytes.size();
    const size_t keep = bytes.size() < room ? bytes.size() : static_cast<size_t>(room);
    return keep == 0 ? 0 : out->Write(bytes.substr(0, keep));
  };
  for (;;) {
    const ssize_t n = ::read(in.fd, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(error, std::string("read failed: ") + std::strerror(errno));
    }
    if (n == 0) break;
    plain.clear();
    if (!cipher.Update(std::string_view(buf.data(), static_cast<size_t>(n)), &plain)) {
      return Fail(error, "decryption failed");
    }
    if (int rc = emit(plain)) return Fail(error, std::strerror(rc), rc);
  }
  plain.clear();
  // Final checks and strips the padding when padded is set.
  if (!cipher.Final(&plain)) {
    return Fail(error, "padding is wrong after decryption (plain, damaged or cut file)");
  }
  if (int rc = emit(plain)) return Fail(error, std::strerror(rc), rc);
  *plainTotal = total;
  return kOk;
}

}  // namespace

int DecryptFileTo(const std::string& sourcePath, std::string_view key, PlainLength length,
                  const std::string& outPath, std::string* error) {
  PrivateOutput out(outPath);
  if (int rc = out.Open())
    return Fail(error, std::string("cannot write: ") + std::strerror(rc), rc);
  uint64_t total = 0;
  std::string head;
  // An unknown length means no cut at all.
  const uint64_t limit = length.known ? length.bytes : UINT64_MAX;
  if (int rc = StreamDecrypt(sourcePath, key, true, limit, &out, &total, &head, error)) return rc;
  // A recorded 100 bytes with only 96 decrypted fails; a longer output has already been cut to
  // 100.
  if (length.known && total < length.bytes) {
    return Fail(error, "decrypted " + std::to_string(total) +
                           " bytes, shorter than its recorded size " +
                           std::to_string(length.bytes));
  }
  if (int rc = out.Commit())
    return Fail(error, std::string("cannot write: ") + std::strerror(rc), rc);
  return kOk;
}

int WritePrivateFile(const std::string& outPath, std::string_view data, std::string* error) {
  PrivateOutput out(outPath);
  int rc = out.Open();
  if (rc == 0) rc = out.Write(data);
  if (rc == 0) rc = out.Commit();
  if (rc != 0) return Fail(error, std::string("cannot write: ") + std::strerror(rc), rc);
  return kOk;
}

int DecryptManifestDb(const std::string& sourcePath, std::string_view key,
                      const std::string& outPath, std::string* error) {
  // Manifest.db is padded like every file; a copy written without padding (whole pages, no
  // extra block) is accepted too, as long as the SQLite header comes out.
  for (bool padded : {true, false}) {
    PrivateOutput out(outPath);
    if (int rc = out.Open()) {
      return Fail(error, std::string("cannot write: ") + std::strerror(rc), rc);
    }
    uint64_t total = 0;
    std::string head;
    std::string reason;
    // reason is local so the padded pass's message is only reported when no retry follows.
    int rc = StreamDecrypt(sourcePath, key, padded, UINT64_MAX, &out, &total, &head, &reason);
    if (rc == kOk && head == kSqliteHeader) {
      if ((rc = out.Commit()))
        return Fail(error, std::string("cannot write: ") + std::strerror(rc), rc);
      return kOk;
    }
    // Write errors stop at once; only a kInvalidInput from the padded pass, such as wrong padding,
    // leads to the unpadded retry, and the destructor has removed the first part file before the
    // next Open.
    if (rc != kOk && rc != kInvalidInput) return Fail(error, reason, rc);
    // A retry is useless when the unpadded pass also failed, or when the padded pass decrypted
    // cleanly but without the header, because the unpadded pass yields the same first bytes.
    if (!padded || (rc == kOk && head != kSqliteHeader)) {
      return Fail(error, rc == kOk ? "Manifest.db did not decrypt to an SQLite database" : reason);
    }
  }
  return Fail(error, "Manifest.db did not decrypt to an SQLite database");
}

}  // namespace qm
