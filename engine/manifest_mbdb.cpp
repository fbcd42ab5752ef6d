#include "engine/manifest_mbdb.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

#include "engine/sha1.h"
#include "platform/files.h"
#include "platform/status.h"

namespace qm {
namespace {

constexpr uint16_t kAbsentString = 0xFFFF;
constexpr uint16_t kFileTypeMask = 0xE000;
constexpr uint16_t kDirectoryType = 0x4000;
// inode, uid, gid before mtime; atime, ctime, length, protection class after it.
constexpr size_t kFieldsBeforeMtime = 8 + 4 + 4;
constexpr size_t kFieldsAfterMtime = 4 + 4 + 8 + 1;
// A manifest of a few hundred thousand files is tens of megabytes.
constexpr uint64_t kMaxMbdbBytes = UINT64_C(1) << 30;

// A cursor over the image. Every read checks the bytes left; a failed read leaves the cursor
// where it was and answers nullopt/false.
class Cursor {
 public:
  Cursor(std::string_view data, size_t pos) : data_(data), pos_(pos) {}

  size_t pos() const { return pos_; }

  std::optional<uint16_t> U16() {
    if (data_.size() - pos_ < 2) return std::nullopt;
    const auto* p = reinterpret_cast<const uint8_t*>(data_.data() + pos_);
    pos_ += 2;
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
  }

  std::optional<uint32_t> U32() {
    if (data_.size() - pos_ < 4) return std::nullopt;
    const auto* p = reinterpret_cast<const uint8_t*>(data_.data() + pos_);
    pos_ += 4;
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
  }

  std::optional<uint8_t> U8() {
    if (data_.size() - pos_ < 1) return std::nullopt;
    return static_cast<uint8_t>(data_[pos_++]);
  }

  bool Skip(size_t n) {
    if (data_.size() - pos_ < n) return false;
    pos_ += n;
    return true;
  }

  // A string; an absent one reads as empty. The text is cut at its first zero byte, as a
  // C string would be, so that the key and the hash made from it agree.
  std::optional<std::string_view> String() {
    const std::optional<uint16_t> len = U16();
    if (!len) return std::nullopt;
    if (*len == kAbsentString) return std::string_view();
    if (data_.size() - pos_ < *len) return std::nullopt;
    std::string_view s = data_.substr(pos_, *len);
    pos_ += *len;
    return s.substr(0, s.find('\0'));
  }

 private:
  std::string_view data_;
  size_t pos_;
};

// Reads one record at the cursor. Returns false when the record crosses the end of the image.
bool ReadRecord(Cursor& in, ManifestList& out) {
  const auto domain = in.String();
  if (!domain) return false;
  const auto path = in.String();
  if (!path) return false;
  for (int i = 0; i < 3; ++i) {  // link target, data hash, encryption key
    if (!in.String()) return false;
  }
  const auto mode = in.U16();
  if (!mode || !in.Skip(kFieldsBeforeMtime)) return false;
  const auto mtime = in.U32();
  if (!mtime || !in.Skip(kFieldsAfterMtime)) return false;
  const auto properties = in.U8();
  if (!properties) return false;
  for (int i = 0; i < 2 * *properties; ++i) {
    if (!in.String()) return false;
  }
  if (domain->empty() || path->empty()) return true;
  if ((*mode & kFileTypeMask) == kDirectoryType) return true;
  ManifestEntry entry;
  entry.key.reserve(domain->size() + 1 + path->size());
  entry.key.append(*domain).append("-").append(*path);
  entry.fileID = Sha1Hex(entry.key);
  entry.modified = *mtime;
  out.push_back(std::move(entry));
  return true;
}

}  // namespace

int ParseManifestMbdb(std::string_view data, ManifestList& out) {
  out.clear();
  if (data.size() < 4 || std::memcmp(data.data(), "mbdb", 4) != 0) return kInvalidInput;
  // The header is the magic and a 2-byte version; a record is read while more than six bytes
  // lie past the cursor.
  Cursor in(data, data.size() < 6 ? data.size() : 6);
  while (in.pos() + 6 < data.size()) {
    if (!ReadRecord(in, out)) break;
  }
  return kOk;
}

int LoadManifestMbdb(const std::string& path, ManifestList& out) {
  std::string data;
  const int rc = ReadWholeFile(path, data, kMaxMbdbBytes);
  if (rc == kInvalidInput) {
    out.clear();
    return kInvalidInput;
  }
  if (rc != kOk) {
    out.clear();
    return kManifestOpen;
  }
  return ParseManifestMbdb(data, out);
}

}  // namespace qm
