#include "sqlite_reader/btree_page.h"

#include <algorithm>

#include "sqlite_reader/varint.h"

namespace qm {

using namespace sqlite_format;

BtreeHeader ReadBtreeHeader(const uint8_t* page, uint32_t index, uint32_t usable) {
  BtreeHeader h;
  h.offset = index == 0 ? kFileHeaderSize : 0;
  if (h.offset + kInteriorHeaderSize > usable) return h;
  const uint8_t* p = page + h.offset;
  h.type = p[kPageTypeOffset];
  h.firstFreeblock = Read16(p + kFirstFreeblockOffset);
  h.cellCount = Read16(p + kCellCountOffset);
  h.contentStart = Read16(p + kContentStartOffset);
  if (h.contentStart == 0) h.contentStart = 65536;
  const bool interior = h.type == kTableInteriorPage || h.type == kIndexInteriorPage;
  if (interior) h.rightChild = Read32(p + kRightChildOffset);
  h.pointerArray = h.offset + (interior ? kInteriorHeaderSize : kLeafHeaderSize);
  const uint32_t room = usable > h.pointerArray ? (usable - h.pointerArray) / kCellPointerSize : 0;
  if (h.cellCount > room) {
    // A count that cannot fit in the page is false; the pointer array then ends, at the
    // latest, where the cell content begins, so content bytes are not taken for pointers.
    const bool contentPlausible = h.contentStart > h.pointerArray && h.contentStart <= usable;
    h.cellCount = contentPlausible ? (h.contentStart - h.pointerArray) / kCellPointerSize : room;
  }
  return h;
}

void cellOffsets(const uint8_t* page, const BtreeHeader& header, uint32_t usable,
                 std::vector<uint32_t>& offsets) {
  offsets.clear();
  if (header.cellCount == 1) {
    if (header.contentStart < usable) offsets.push_back(header.contentStart);
    return;
  }
  // A cell lies past the pointer array and is named once: a pointer into the header or the
  // array, or to a cell already named, is damage and would list a row that is not there.
  const uint32_t arrayEnd = header.pointerArray + kCellPointerSize * header.cellCount;
  thread_local std::vector<uint8_t> named;  // one flag per byte of the page
  if (named.size() < usable) named.assign(usable, 0);
  for (uint32_t i = 0; i < header.cellCount; ++i) {
    const uint32_t o = Read16(page + header.pointerArray + kCellPointerSize * i);
    if (o < arrayEnd || o >= usable || named[o] != 0) continue;
    named[o] = 1;
    offsets.push_back(o);
  }
  for (const uint32_t o : offsets)
    named[o] = 0;
}

void cellExtentEnds(const std::vector<uint32_t>& offsets, uint32_t usable,
                    std::vector<uint32_t>& ends) {
  thread_local std::vector<uint32_t> sorted;
  sorted.assign(offsets.begin(), offsets.end());
  std::sort(sorted.begin(), sorted.end());
  ends.resize(offsets.size());
  for (size_t i = 0; i < offsets.size(); ++i) {
    const auto next = std::upper_bound(sorted.begin(), sorted.end(), offsets[i]);
    ends[i] = next == sorted.end() ? usable : *next;
  }
}

uint32_t MaxLocalPayload(uint32_t usable) {
  return usable - kMaxLocalReserve;
}

uint32_t LocalPayload(uint64_t payload, uint32_t usable) {
  const uint32_t maxLocal = MaxLocalPayload(usable);
  if (payload <= maxLocal) return static_cast<uint32_t>(payload);
  const uint32_t minLocal = (usable - 12) * 32 / 255 - 23;
  const uint64_t k = minLocal + (payload - minLocal) % (usable - kOverflowDataOffset);
  return k <= maxLocal ? static_cast<uint32_t>(k) : minLocal;
}

uint32_t LeafCellSize(const uint8_t* page, uint32_t offset, uint32_t usable) {
  if (offset >= usable) return 0;
  uint64_t payload, key;
  const uint32_t a = ReadVarint(page + offset, usable - offset, payload);
  if (a == 0) return 0;
  const uint32_t b = ReadVarint(page + offset + a, usable - offset - a, key);
  if (b == 0) return 0;
  const uint32_t local = LocalPayload(payload, usable);
  const uint64_t size = uint64_t{a} + b + local + (local < payload ? kOverflowPointerSize : 0);
  if (offset + size > usable) return 0;
  return static_cast<uint32_t>(size);
}

}  // namespace qm
