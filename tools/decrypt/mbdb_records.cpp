/*
 * Parses Manifest.mbdb into Mbdb records and derives the file IDs that name backup files. A
 * private Reader keeps a position over the bytes and refuses any read past the end. ReadRecord
 * pulls one record's strings, fixed-width numbers and property pairs through that reader in file
 * order. ParseMbdb repeats ReadRecord until the data ends. MbdbFileId hashes a domain and path
 * into a 40-digit hex ID, and IsFileId accepts that form and nothing else.
 */
#include "tools/decrypt/mbdb_records.h"

#include <openssl/sha.h>

#include "platform/status.h"

namespace qm {
namespace {

// Bounds-checked big-endian reader over the file.
class Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}
  size_t pos() const { return pos_; }
  bool AtEnd() const { return pos_ >= data_.size(); }
  void Seek(size_t pos) { pos_ = pos; }

  bool Number(size_t width, uint64_t* v) {
    // The check is made against the remaining bytes, so pos_ + width cannot overflow. On failure,
    // pos_ and *v are left unchanged.
    if (data_.size() - pos_ < width) return false;
    *v = 0;
    // Bytes are folded in most significant first. For example, width 2 over bytes 01 02 gives
    // 0x0102.
    for (size_t i = 0; i < width; ++i) {
      *v = (*v << 8) | static_cast<unsigned char>(data_[pos_ + i]);
    }
    pos_ += width;
    return true;
  }
  // Reads sizeof(T) bytes, so the field's type fixes its width on disk: uint16_t mode takes 2
  // bytes and uint64_t inode takes 8.
  template <typename T>
  bool Field(T* out) {
    uint64_t v = 0;
    if (!Number(sizeof(T), &v)) return false;
    *out = static_cast<T>(v);
    return true;
  }
  bool String(std::optional<std::string>* out) {
    uint64_t length = 0;
    if (!Number(2, &length)) return false;
    // 0xFFFF marks an absent string, which differs from a present empty string of length 0.
    if (length == 0xFFFF) {
      out->reset();
      return true;
    }
    if (data_.size() - pos_ < length) return false;
    *out = std::string(data_.substr(pos_, length));
    pos_ += length;
    return true;
  }

 private:
  std::string_view data_;
  size_t pos_ = 0;
};

bool ReadRecord(Reader& r, MbdbRecord* rec) {
  uint8_t propertyCount = 0;
  if (!r.String(&rec->domain) || !r.String(&rec->path) || !r.String(&rec->linkTarget) ||
      !r.String(&rec->dataHash) || !r.String(&rec->encryptionKey) || !r.Field(&rec->mode) ||
      !r.Field(&rec->inode) || !r.Field(&rec->userId) || !r.Field(&rec->groupId) ||
      !r.Field(&rec->modified) || !r.Field(&rec->accessed) || !r.Field(&rec->changed) ||
      !r.Field(&rec->size) || !r.Field(&rec->protectionClass) || !r.Field(&propertyCount)) {
    return false;
  }
  // propertyCount is a single byte, so a record holds at most 255 pairs.
  for (unsigned i = 0; i < propertyCount; ++i) {
    std::pair<std::optional<std::string>, std::optional<std::string>> property;
    if (!r.String(&property.first) || !r.String(&property.second)) return false;
    rec->properties.push_back(std::move(property));
  }
  return true;
}

}  // namespace

int ParseMbdb(std::string_view bytes, Mbdb* out, std::string* error) {
  *out = Mbdb{};
  if (bytes.size() < 6 || bytes.substr(0, 4) != "mbdb") {
    if (error) *error = "Manifest.mbdb does not start with \"mbdb\"";
    return kInvalidInput;
  }
  Reader r(bytes);
  r.Seek(4);
  // The size check above guarantees the 2 version bytes after the magic.
  r.Field(&out->version);
  while (!r.AtEnd()) {
    const size_t start = r.pos();
    MbdbRecord rec;
    // A failed record stops parsing, and the records read before it stay in out->records.
    if (!ReadRecord(r, &rec)) {
      if (error) {
        *error = "Manifest.mbdb record at offset " + std::to_string(start) +
                 " crosses the end of the file";
      }
      return kInvalidInput;
    }
    out->records.push_back(std::move(rec));
  }
  return kOk;
}

std::string MbdbFileId(std::string_view domain, std::string_view path) {
  std::string key;
  key.reserve(domain.size() + 1 + path.size());
  key.append(domain).append("-").append(path);
  unsigned char digest[SHA_DIGEST_LENGTH];
  // For example, domain "HomeDomain" and path "Library/x" are hashed as the string
  // "HomeDomain-Library/x".
  SHA1(reinterpret_cast<const unsigned char*>(key.data()), key.size(), digest);
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : digest) {
    // Writes the high nibble first, giving lowercase hex of the form IsFileId accepts.
    hex.push_back(kHex[b >> 4]);
    hex.push_back(kHex[b & 15]);
  }
  return hex;
}

bool IsFileId(std::string_view id) {
  // Only 40 lowercase hex digits pass, so no slash, dot or uppercase letter can reach a file name
  // built from the ID.
  if (id.size() != 40) return false;
  for (char c : id) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace qm
