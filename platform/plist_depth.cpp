#include "platform/plist_depth.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace qm {
namespace {

constexpr std::string_view kMagic = "bplist00";
constexpr size_t kTrailerSize = 32;
// Visits of container objects a check may make before it gives up on the list.
constexpr uint64_t kMaxVisits = uint64_t{1} << 24;

// A big-endian unsigned integer of `width` (1..8) bytes at `at`; the caller checks the bounds.
uint64_t ReadBig(std::string_view data, size_t at, size_t width) {
  uint64_t v = 0;
  for (size_t i = 0; i < width; ++i)
    v = (v << 8) | static_cast<uint8_t>(data[at + i]);
  return v;
}

}  // namespace

bool BinaryPlistNestingWithin(std::string_view data, size_t maxDepth) {
  if (data.size() < kMagic.size() + kTrailerSize || !data.starts_with(kMagic)) return false;
  const size_t trailer = data.size() - kTrailerSize;
  const size_t offsetSize = static_cast<uint8_t>(data[trailer + 6]);
  const size_t refSize = static_cast<uint8_t>(data[trailer + 7]);
  const uint64_t count = ReadBig(data, trailer + 8, 8);
  const uint64_t top = ReadBig(data, trailer + 16, 8);
  const uint64_t table = ReadBig(data, trailer + 24, 8);
  if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8) return false;
  // Each object takes at least one byte before the table.
  if (count == 0 || top >= count || table < kMagic.size() || table > trailer) return false;
  if (count > table - kMagic.size() || count > (trailer - table) / offsetSize) return false;

  // The object at index `i`: its offset, which must lie between the magic and the table.
  auto objectAt = [&](uint64_t i, size_t& at) {
    const uint64_t off = ReadBig(data, static_cast<size_t>(table + i * offsetSize), offsetSize);
    if (off < kMagic.size() || off >= table) return false;
    at = static_cast<size_t>(off);
    return true;
  };

  // Depth-first over containers; an object is walked again only when reached deeper than
  // before, so each is walked at most maxDepth times.
  std::vector<uint32_t> deepest(static_cast<size_t>(count), 0);
  std::vector<std::pair<uint64_t, uint32_t>> stack = {{top, 1}};
  uint64_t visits = 0;
  while (!stack.empty()) {
    const auto [index, depth] = stack.back();
    stack.pop_back();
    if (depth > maxDepth || ++visits > kMaxVisits) return false;
    if (deepest[index] >= depth) continue;
    deepest[index] = depth;
    size_t at = 0;
    if (!objectAt(index, at)) return false;
    const uint8_t marker = static_cast<uint8_t>(data[at]);
    const uint8_t type = marker >> 4;
    if (type != 0xA && type != 0xB && type != 0xC && type != 0xD) continue;
    size_t pos = at + 1;
    uint64_t items = marker & 0x0F;
    if (items == 0x0F) {
      if (pos >= table) return false;
      const uint8_t intMarker = static_cast<uint8_t>(data[pos]);
      const size_t width = size_t{1} << (intMarker & 0x0F);
      if ((intMarker >> 4) != 0x1 || width > 8 || table - pos - 1 < width) return false;
      items = ReadBig(data, pos + 1, width);
      pos += 1 + width;
    }
    const uint64_t refs = type == 0xD ? items * 2 : items;
    if (items > table || refs > (table - pos) / refSize) return false;
    for (uint64_t r = 0; r < refs; ++r) {
      const uint64_t child = ReadBig(data, static_cast<size_t>(pos + r * refSize), refSize);
      if (child >= count) return false;
      stack.emplace_back(child, depth + 1);
    }
  }
  return true;
}

bool XmlPlistNestingWithin(std::string_view data, size_t maxDepth) {
  size_t depth = 0;
  for (size_t at = data.find('<'); at != std::string_view::npos; at = data.find('<', at + 1)) {
    const std::string_view tag = data.substr(at + 1);
    const bool closing = tag.starts_with('/');
    const std::string_view name = closing ? tag.substr(1) : tag;
    size_t length = 0;
    if (name.starts_with("array"))
      length = 5;
    else if (name.starts_with("dict"))
      length = 4;
    else
      continue;
    const std::string_view rest = name.substr(length);
    if (closing) {
      if (depth > 0) --depth;
      continue;
    }
    // <array>, <array attr...>, but not <array/> nor <arrayfoo>.
    if (rest.empty() || rest.starts_with("/") ||
        !(rest[0] == '>' || rest[0] == ' ' || rest[0] == '\t' || rest[0] == '\n' ||
          rest[0] == '\r'))
      continue;
    const size_t end = rest.find('>');
    if (end != std::string_view::npos && end > 0 && rest[end - 1] == '/') continue;
    if (++depth > maxDepth) return false;
  }
  return true;
}

bool PlistNestingWithin(std::string_view data, size_t maxDepth) {
  return data.starts_with(kMagic) ? BinaryPlistNestingWithin(data, maxDepth)
                                  : XmlPlistNestingWithin(data, maxDepth);
}

}  // namespace qm
