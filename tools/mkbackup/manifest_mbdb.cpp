// Manifest.mbdb: the binary manifest of backups up to iOS 9. Big-endian; strings are a 16-bit
// length and the bytes, 0xFFFF standing for an absent string.
#include <fstream>
#include <stdexcept>

#include "tools/mkbackup/generator.h"

namespace qm::mkbackup {

namespace {

// Appends big-endian integers and length-prefixed byte strings to an in-memory buffer that
// WriteManifestMbdb writes out in one piece.
class MbdbWriter {
 public:
  void U8(uint8_t v) { out_.push_back(v); }
  void U16(uint32_t v) { U8(static_cast<uint8_t>(v >> 8)), U8(static_cast<uint8_t>(v)); }
  // Each width splits into two halves of the next smaller one, high half first: U32(0x01020304)
  // gives the bytes 01 02 03 04.
  void U32(uint64_t v) { U16((v >> 16) & 0xFFFF), U16(v & 0xFFFF); }
  void U64(uint64_t v) { U32(v >> 32), U32(v & 0xFFFFFFFF); }
  void Bytes(const void* data, size_t n) {
    // 0xFFFF is kept for an absent string, so the longest accepted string is 0xFFFE bytes.
    if (n >= 0xFFFF) throw std::runtime_error("mbdb string too long");
    U16(static_cast<uint32_t>(n));
    const auto* p = static_cast<const uint8_t*>(data);
    out_.insert(out_.end(), p, p + n);
  }
  void String(const std::string& s) { Bytes(s.data(), s.size()); }
  void Absent() { U16(0xFFFF); }
  const Blob& bytes() const { return out_; }

 private:
  Blob out_;
};

}  // namespace

void WriteManifestMbdb(Context& ctx) {
  MbdbWriter w;
  // The six header bytes come once, before the first record.
  const char magic[] = {'m', 'b', 'd', 'b', 5, 0};
  for (char c : magic)
    w.U8(static_cast<uint8_t>(c));
  for (const auto& f : ctx.files.entries()) {
    w.String(f.domain);
    w.String(f.relativePath);
    if (f.kind == EntryKind::kSymlink) {
      w.String(f.target);
    } else {
      w.Absent();
    }
    if (f.digest.empty()) {
      w.Absent();
    } else {
      w.Bytes(f.digest.data(), f.digest.size());
    }
    w.Absent();  // encryption key: none in a plain backup
    w.U16(f.mode);
    w.U64(f.inode);
    w.U32(f.userId);
    w.U32(f.groupId);
    // Times go out as 32-bit values; U32 keeps only the low 32 bits of each.
    w.U32(static_cast<uint64_t>(f.modified));
    w.U32(static_cast<uint64_t>(f.accessed));
    w.U32(static_cast<uint64_t>(f.changed));
    w.U64(f.size);
    w.U8(f.protectionClass);
    // The property count is one byte, followed by name and value pairs, each length-prefixed.
    w.U8(static_cast<uint8_t>(f.properties.size()));
    for (const auto& [name, value] : f.properties) {
      w.String(name);
      w.Bytes(value.data(), value.size());
    }
  }
  std::ofstream out(ctx.options.out / "Manifest.mbdb", std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(w.bytes().data()),
            static_cast<std::streamsize>(w.bytes().size()));
  // A failed open or write leaves the stream failed, reported here as an exception.
  if (!out) throw std::runtime_error("cannot write Manifest.mbdb");
}

}  // namespace qm::mkbackup
