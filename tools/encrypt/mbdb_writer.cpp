/*
 * Serializes Manifest.mbdb big-endian: the "mbdb" magic, a 2-byte version, then per record five
 * length-prefixed strings, fixed-width numbers, a one-byte protection class and up to 255 property
 * pairs.
 */
#include "tools/encrypt/mbdb_writer.h"

namespace qm {
namespace {

// Writes the low `width` bytes of v, most significant first. For example, 0x1234 with width 2
// gives 12 34.
void Number(std::string* out, uint64_t v, size_t width) {
  for (size_t i = width; i-- > 0;)
    out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void String(std::string* out, const std::optional<std::string>& s) {
  if (!s) {
    Number(out, 0xFFFF, 2);
    return;
  }
  // 0xFFFF marks an absent string, so present strings are capped at 0xFFFE bytes to stay
  // distinguishable.
  const size_t length = s->size() < 0xFFFF ? s->size() : 0xFFFE;
  Number(out, length, 2);
  out->append(*s, 0, length);
}

}  // namespace

std::string SerializeMbdb(const Mbdb& mbdb) {
  std::string out = "mbdb";
  Number(&out, mbdb.version, 2);
  for (const MbdbRecord& r : mbdb.records) {
    String(&out, r.domain);
    String(&out, r.path);
    String(&out, r.linkTarget);
    String(&out, r.dataHash);
    String(&out, r.encryptionKey);
    Number(&out, r.mode, 2);
    Number(&out, r.inode, 8);
    Number(&out, r.userId, 4);
    Number(&out, r.groupId, 4);
    Number(&out, r.modified, 4);
    Number(&out, r.accessed, 4);
    Number(&out, r.changed, 4);
    Number(&out, r.size, 8);
    Number(&out, r.protectionClass, 1);
    // Past 255 properties, only the first 255 are written, and the count byte matches what
    // follows.
    const size_t count = r.properties.size() < 255 ? r.properties.size() : 255;
    Number(&out, count, 1);
    for (size_t i = 0; i < count; ++i) {
      String(&out, r.properties[i].first);
      String(&out, r.properties[i].second);
    }
  }
  return out;
}

}  // namespace qm
