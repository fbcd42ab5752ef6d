#include "sqlite_reader/page_scan.h"

#include <algorithm>

#include "sqlite_reader/file_format.h"
#include "sqlite_reader/varint.h"

namespace qm {

using namespace sqlite_format;

namespace {

// Header bytes plus body bytes of a record whose `headerBytes` serial-type bytes start at `p`.
uint64_t LengthWithHeader(const uint8_t* p, uint32_t headerBytes, uint64_t limit) {
  uint64_t pos = 0, total = headerBytes;
  while (pos < headerBytes && total <= limit) {
    uint64_t type;
    const uint32_t n = ReadVarint(p + pos, headerBytes - pos, type);
    if (n == 0) break;
    pos += n;
    const uint64_t size = SerialTypeSize(type);
    if (size > limit) return limit + 1;  // also keeps the sum from wrapping
    total += size;
  }
  return total;
}

// The header test: a header-size varint `s` of `varintBytes` bytes (one, or two for the header
// of a wide table) whose header is filled by exactly n serial types starting at `p`.
bool HeaderTest(const uint8_t* p, uint64_t avail, uint64_t s, uint32_t n,
                uint32_t varintBytes = 1) {
  const uint32_t len = SerialTypesLength(p, avail, n);
  return len != 0 && s == uint64_t{len} + varintBytes;
}

// The identifier test of tables whose rows all hold a 36-character identifier (message: its
// guid): that column is a text whose first 36 bytes hold no zero byte.
bool IdentifierSound(const uint8_t* page, uint32_t usable, uint32_t start, uint32_t n,
                     uint32_t identifierColumn) {
  const uint8_t* p = page + start;
  const bool firstLost = p[0] != 0;
  const uint32_t count = firstLost ? n - 1 : n;
  const uint32_t headerLen = SerialTypesLength(p, usable - start, count);
  if (headerLen == 0) return false;
  uint64_t at = start + uint64_t{headerLen}, pos = 0;
  for (uint32_t column = firstLost ? 1 : 0; column <= identifierColumn; ++column) {
    if (pos >= headerLen) return false;
    uint64_t type;
    pos += ReadVarint(p + pos, headerLen - pos, type);
    if (column == identifierColumn) {
      if (type < 13 || (type & 1) == 0) return false;
      const uint64_t size = std::min<uint64_t>(SerialTypeSize(type), 36);
      if (at + size > usable) return false;
      return std::find(page + at, page + at + size, 0) == page + at + size;
    }
    const uint64_t size = SerialTypeSize(type);
    if (size > usable) return false;
    at += size;
  }
  return false;
}

// Steps 2 to 5 of the freeblock search at a freeblock (or a stale pointer) `o` of `size` bytes:
// the record starts behind the four-byte freeblock header, after the header-size varint when
// that survived. Its length must stay within the freeblock.
bool FreeblockRecord(const LeafLayout& leaf, uint32_t o, uint32_t size, uint32_t n,
                     int32_t identifierColumn, uint32_t& start) {
  uint32_t starts[2];
  const uint32_t count = DamagedCellStarts(leaf, o, n, starts);
  const uint32_t usable = leaf.usable;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t len = RecordLength(leaf.page + starts[i], usable - starts[i], n, usable);
    if (len == 0 || len > size) continue;
    if (identifierColumn >= 0 &&
        !IdentifierSound(leaf.page, usable, starts[i], n, static_cast<uint32_t>(identifierColumn)))
      continue;
    start = starts[i];
    return true;
  }
  return false;
}

}  // namespace

uint32_t DamagedCellStarts(const LeafLayout& leaf, uint32_t o, uint32_t n, uint32_t starts[2]) {
  const uint8_t* page = leaf.page;
  const uint32_t usable = leaf.usable;
  // The record's first bytes lie behind the freeblock header that overwrote the cell's head.
  const uint32_t behind = o + kFreeblockHeaderSize;
  if (behind + 1 > usable) return 0;
  uint64_t v;
  const uint32_t h = ReadVarint(page + behind, usable - behind, v);
  if (h == 0 || behind + h >= usable) return 0;
  // The header-size varint survived when it counts exactly n serial types behind it.
  const uint32_t m = SerialTypesLength(page + behind + h, usable - behind - h, n);
  if (m != 0 && v >= h && v - h == m) {
    starts[0] = behind + h;
    starts[1] = behind;
    return 2;
  }
  // A wide record (a header of 128 bytes or more) with a one-byte row key: the freeblock header
  // took the payload size, the key and the first byte of the two-byte header-size varint, so
  // the byte behind it holds that varint's low seven bits.
  if (page[behind] < 0x80 && behind + 1 < usable) {
    const uint32_t w = SerialTypesLength(page + behind + 1, usable - behind - 1, n);
    const uint32_t header = w + 2;
    if (w != 0 && header >= 0x80 && header < 0x4000 && (header & 0x7f) == page[behind]) {
      starts[0] = behind + 1;
      starts[1] = behind;
      return 2;
    }
  }
  starts[0] = behind;
  return 1;
}

bool DamagedCellStart(const LeafLayout& leaf, uint32_t o, uint32_t n, uint32_t& start) {
  uint32_t starts[2];
  if (DamagedCellStarts(leaf, o, n, starts) == 0) return false;
  start = starts[0];
  return true;
}

uint32_t SerialTypesLength(const uint8_t* p, uint64_t avail, uint32_t count) {
  uint64_t pos = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t v;
    const uint32_t n = ReadVarint(p + pos, avail - pos, v);
    if (n == 0) return 0;
    pos += n;
  }
  return static_cast<uint32_t>(pos);
}

uint64_t RecordLength(const uint8_t* p, uint64_t avail, uint32_t n, uint64_t limit) {
  if (avail == 0 || n == 0) return 0;
  const uint32_t count = p[0] != 0 ? n - 1 : n;
  const uint32_t headerLen = SerialTypesLength(p, avail, count);
  if (headerLen == 0) return 0;
  return LengthWithHeader(p, headerLen, limit);
}

bool LeafLayout::load(const uint8_t* p, uint32_t i, uint32_t u, bool interior) {
  page = p, index = i, usable = u;
  header = ReadBtreeHeader(page, index, usable);
  used.clear();
  cells.clear();
  freeblocks.clear();
  if (header.type != (interior ? kTableInteriorPage : kTableLeafPage)) return false;
  cellOffsets(page, header, usable, cells);
  used.emplace_back(0, std::min(usable, header.pointerArray + kCellPointerSize * header.cellCount));
  for (const uint32_t o : cells) {
    uint32_t size = 0;
    if (!interior) {
      size = LeafCellSize(page, o, usable);
    } else if (o + kChildPointerSize < usable) {
      uint64_t key;
      const uint32_t k =
          ReadVarint(page + o + kChildPointerSize, usable - o - kChildPointerSize, key);
      size = k == 0 ? 0 : kChildPointerSize + k;
    }
    used.emplace_back(o, size == 0 ? std::min(usable, o + kMinCellSize) : o + size);
  }
  if (interior) cells.clear();
  uint32_t f = header.firstFreeblock, previous = 0;
  while (f != 0 && f > previous && f + kFreeblockHeaderSize <= usable) {
    used.emplace_back(f, f + kFreeblockHeaderSize);
    freeblocks.emplace_back(f, std::min(usable, f + FreeblockSize(page, f)));
    previous = f;
    f = FreeblockNext(page, f);
  }
  std::sort(used.begin(), used.end());
  size_t out = 0;
  for (size_t k = 1; k < used.size(); ++k) {
    if (used[k].first <= used[out].second)
      used[out].second = std::max(used[out].second, used[k].second);
    else
      used[++out] = used[k];
  }
  used.resize(out + 1);
  return true;
}

void LeafLayout::loadTrunk(const uint8_t* p, uint32_t i, uint32_t u, uint32_t listEnd) {
  page = p, index = i, usable = u;
  header = BtreeHeader();
  cells.clear();
  freeblocks.clear();
  used.assign(1, {0, std::min(listEnd, usable)});
}

RowSource LeafLayout::sourceAt(uint32_t offset) const {
  for (const auto& [b, e] : freeblocks) {
    if (b <= offset && offset < e) return RowSource::kFreeblock;
  }
  return RowSource::kUnallocated;
}

uint32_t LeafLayout::runEnd(uint32_t offset) const {
  if (offset >= usable) return 0;
  auto next = std::upper_bound(used.begin(), used.end(), std::make_pair(offset, UINT32_MAX));
  if (next != used.begin() && std::prev(next)->second > offset) return 0;
  return next == used.end() ? usable : next->first;
}

void LeafLayout::claim(uint32_t begin, uint32_t end) {
  auto at = std::lower_bound(used.begin(), used.end(), std::make_pair(begin, end));
  used.insert(at, {begin, end});
  size_t out = 0;
  for (size_t k = 1; k < used.size(); ++k) {
    if (used[k].first <= used[out].second)
      used[out].second = std::max(used[out].second, used[k].second);
    else
      used[++out] = used[k];
  }
  used.resize(out + 1);
}

std::vector<std::pair<uint32_t, uint32_t>> LeafLayout::freeRuns(uint32_t minBytes) const {
  std::vector<std::pair<uint32_t, uint32_t>> runs;
  uint32_t at = 0;
  for (const auto& [b, e] : used) {
    if (b > at && b - at >= minBytes) runs.emplace_back(at, b);
    at = std::max(at, e);
  }
  if (usable > at && usable - at >= minBytes) runs.emplace_back(at, usable);
  return runs;
}

void ScanFreeblocks(const LeafLayout& leaf, uint32_t n, IdentifierColumn identifier,
                    std::vector<Proposal>& out) {
  const uint8_t* page = leaf.page;
  uint32_t f = leaf.header.firstFreeblock, previous = 0;
  // The chain ascends; a freeblock that reaches past the page end is not sound and ends it.
  while (f != 0 && f > previous && f + kFreeblockHeaderSize <= leaf.usable) {
    const uint32_t size = FreeblockSize(page, f);
    if (size == 0 || f + size > leaf.usable) break;
    uint32_t start;
    if (FreeblockRecord(leaf, f, size, n, identifier.index, start))
      out.push_back({start, RowSource::kFreeblock, Proposal::Form::kRecord});
    previous = f;
    f = FreeblockNext(page, f);
  }
}

void ScanBehindHighestCell(const LeafLayout& leaf, uint32_t n, std::vector<Proposal>& out) {
  if (leaf.cells.empty()) return;
  const uint8_t* page = leaf.page;
  const uint32_t usable = leaf.usable;
  const uint32_t highest = *std::max_element(leaf.cells.begin(), leaf.cells.end());
  const uint32_t size = LeafCellSize(page, highest, usable);
  if (size == 0) return;
  const uint32_t e = highest + size;
  // Sliding: a header-size varint at every position.
  for (uint32_t pos = e; pos < usable;) {
    uint64_t s;
    const uint32_t g = ReadVarint(page + pos, usable - pos, s);
    if (g == 0) break;
    pos += g;
    const uint32_t left = usable - pos;
    if (s != 0 && s <= uint64_t{n} + 5 && s < left && uint64_t{n} + g < left &&
        HeaderTest(page + pos, left, s, n, g)) {
      const uint64_t len = LengthWithHeader(page + pos, static_cast<uint32_t>(s - g), left);
      if (len <= left) out.push_back({pos, RowSource::kUnallocated, Proposal::Form::kRecord});
      pos = static_cast<uint32_t>(std::min<uint64_t>(usable, pos + len));
    }
  }
  // Chained: records laid one after another behind four overwritten bytes each.
  for (uint32_t pos = e; uint64_t{pos} + n + 9 < usable;) {
    pos += 4;
    const uint64_t len = RecordLength(page + pos, usable - pos, n, usable);
    if (len == 0 || pos + len > usable) break;
    out.push_back({pos, RowSource::kUnallocated, Proposal::Form::kRecord});
    pos += static_cast<uint32_t>(len);
  }
}

void ScanUnallocatedGap(const LeafLayout& leaf, uint32_t n, std::vector<Proposal>& out) {
  const uint8_t* page = leaf.page;
  uint32_t c = std::min(leaf.header.contentStart, leaf.usable);
  if (leaf.cells.size() > 1)
    c = std::min(c, *std::min_element(leaf.cells.begin(), leaf.cells.end()));
  // The end of the pointer array: its first zero entry; then the first byte that is not zero.
  uint32_t z = leaf.header.pointerArray;
  while (z + kCellPointerSize <= c && Read16(page + z) != 0)
    z += kCellPointerSize;
  if (z + kCellPointerSize > c) return;
  uint32_t f = z + kCellPointerSize;
  while (f < c && page[f] == 0)
    ++f;
  if (f >= c) return;
  // Backward: the header-size varint of the record nearest the boundary, then the next below.
  uint32_t boundary = c;
  for (uint32_t p = c; p-- > f;) {
    uint64_t s;
    const uint32_t d = ReadVarint(page + p, boundary - p, s);
    if (d == 0 || s == 0 || s < n || s > uint64_t{n} + 5) continue;
    if (s >= boundary - p || s + d >= boundary - p) continue;
    const uint32_t q = p + d;
    if (!HeaderTest(page + q, boundary - q, s, n, d)) continue;
    const uint64_t len = LengthWithHeader(page + q, static_cast<uint32_t>(s - d), boundary - q);
    if (q + len > boundary) continue;
    out.push_back({q, RowSource::kUnallocated, Proposal::Form::kRecord});
    boundary = p;
  }
  // Forward: records behind a freeblock header each, one after another.
  for (uint32_t b = f; b + kFreeblockSizeOffset <= c;) {
    if (FreeblockNext(page, b) == 0) {
      ++b;
      continue;
    }
    const uint32_t start = b + kFreeblockHeaderSize;
    if (start >= c) break;
    const uint64_t len = RecordLength(page + start, c - start, n, c);
    if (len == 0 || start + len > c) break;
    // Only where the four bytes can be the freeblock header that overwrote the record's start.
    const uint32_t next = FreeblockNext(page, b), size = FreeblockSize(page, b);
    if (size >= kMinCellSize && b + size <= leaf.usable &&
        (next == 0 || (next > start && next < leaf.usable)))
      out.push_back({start, RowSource::kUnallocated, Proposal::Form::kRecord});
    b = start + static_cast<uint32_t>(len);
  }
}

void ScanStalePointers(const LeafLayout& leaf, uint32_t n, std::vector<Proposal>& out) {
  const uint8_t* page = leaf.page;
  const uint32_t usable = leaf.usable;
  const uint32_t array = leaf.header.pointerArray;
  uint32_t last = 0;
  bool haveLast = false;
  for (uint32_t i = 0;
       i < usable / kCellPointerSize && array + kCellPointerSize * (i + 1) <= usable; ++i) {
    const uint32_t o = Read16(page + array + kCellPointerSize * i);
    if (o == 0 || o >= usable) break;
    if (i < leaf.header.cellCount) {
      last = o, haveLast = true;
      continue;
    }
    if (haveLast && last <= o && o <= last + 6) continue;
    // A freeblock now starts where the pointer points.
    uint32_t start;
    if (o + kFreeblockHeaderSize <= usable) {
      const uint32_t size = FreeblockSize(page, o);
      if (size != 0 && FreeblockRecord(leaf, o, size, n, -1, start)) {
        out.push_back({start, RowSource::kStalePointer, Proposal::Form::kRecord});
        continue;
      }
    }
    // The cell itself, or a freeblock header followed by the record's header size.
    uint32_t q;
    uint64_t expected = 0;
    bool cellForm = false;
    if (o + kFreeblockSizeOffset <= usable && FreeblockNext(page, o) != 0) {
      uint64_t payload, key;
      const uint32_t a = ReadVarint(page + o, usable - o, payload);
      if (a == 0 || payload == 0 || payload - 1 > usable - o) continue;
      const uint32_t b = ReadVarint(page + o + a, usable - o - a, key);
      if (b == 0 || o + a + b >= usable) continue;
      q = o + a + b;
      expected = payload - 1;
      cellForm = true;
    } else {
      if (o + kFreeblockHeaderSize + 1 > usable) continue;
      q = o + kFreeblockHeaderSize;
    }
    uint64_t s;
    const uint32_t k = ReadVarint(page + q, usable - q, s);
    if (k == 0 || q + k >= usable) continue;
    start = q + k;
    const uint32_t remaining = usable - start;
    if (n >= remaining || !HeaderTest(page + start, remaining, s, n)) continue;
    const uint64_t len = LengthWithHeader(page + start, static_cast<uint32_t>(s - 1), remaining);
    if (len > remaining || (cellForm && len != expected)) continue;
    const bool near = std::any_of(out.begin(), out.end(), [start](const Proposal& p) {
      return p.offset + 6 >= start && start + 6 >= p.offset;
    });
    if (!near) out.push_back({start, RowSource::kStalePointer, Proposal::Form::kRecord});
  }
}

void ScanWholeCells(const LeafLayout& leaf, const TableProfile& profile,
                    std::vector<Proposal>& out) {
  const uint8_t* page = leaf.page;
  const uint32_t usable = leaf.usable;
  const uint32_t n = profile.columns;
  if (n == 0) return;
  for (const auto& [begin, end] : leaf.freeRuns(n + 3)) {
    const RowSource source = leaf.sourceAt(begin);
    for (uint32_t pos = begin; pos + n + 3 <= end;) {
      uint64_t payload, key, hs;
      const uint32_t a = ReadVarint(page + pos, end - pos, payload);
      const uint32_t b = a == 0 ? 0 : ReadVarint(page + pos + a, end - pos - a, key);
      const uint32_t r = pos + a + b;
      if (a == 0 || b == 0 || payload <= n || r >= end) {
        ++pos;
        continue;
      }
      const uint32_t local = LocalPayload(payload, usable);
      const uint64_t onPage = uint64_t{local} + (local < payload ? 4 : 0);
      const uint32_t hn = ReadVarint(page + r, std::min<uint64_t>(local, end - r), hs);
      if (r + onPage > end || hn == 0 || hs < hn + uint64_t{n} || hs > local ||
          !CheckFullRecord(profile, page + r, payload, local, n)) {
        ++pos;
        continue;
      }
      out.push_back({pos, source, Proposal::Form::kCell});
      pos = r + static_cast<uint32_t>(onPage);
    }
  }
}

}  // namespace qm
