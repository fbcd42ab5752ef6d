#include "sqlite_reader/recovery.h"

#include <algorithm>
#include <set>
#include <string>

#include "platform/status.h"
#include "sqlite_reader/create_table.h"
#include "sqlite_reader/file_format.h"
#include "sqlite_reader/record_values.h"
#include "sqlite_reader/table_read.h"
#include "sqlite_reader/table_shape.h"
#include "sqlite_reader/varint.h"

namespace qm {

using namespace sqlite_format;

namespace {

// No valid b-tree is deeper than this; a deeper walk is a loop through damaged pages.
constexpr uint32_t kMaxTreeDepth = 40;

uint32_t VarintLength(uint64_t v) {
  uint32_t n = 1;
  while (v >= 0x80 && n < 9) {
    v >>= 7;
    ++n;
  }
  return n;
}

uint64_t Slot(uint64_t fp) {
  return fp == 0 ? 1 : fp;
}

}  // namespace

bool FingerprintSet::contains(uint64_t fp) const {
  if (slots_.empty()) return false;
  fp = Slot(fp);
  const size_t mask = slots_.size() - 1;
  for (size_t i = (fp * 0x9E3779B97F4A7C15ull) >> 20 & mask;; i = (i + 1) & mask) {
    if (slots_[i] == fp) return true;
    if (slots_[i] == 0) return false;
  }
}

bool FingerprintSet::insert(uint64_t fp) {
  if ((count_ + 1) * 2 > slots_.size()) grow();
  fp = Slot(fp);
  const size_t mask = slots_.size() - 1;
  for (size_t i = (fp * 0x9E3779B97F4A7C15ull) >> 20 & mask;; i = (i + 1) & mask) {
    if (slots_[i] == fp) return false;
    if (slots_[i] == 0) {
      slots_[i] = fp;
      ++count_;
      return true;
    }
  }
}

void FingerprintSet::grow() {
  std::vector<uint64_t> old;
  old.swap(slots_);
  slots_.assign(old.empty() ? 1024 : old.size() * 2, 0);
  count_ = 0;
  for (const uint64_t fp : old) {
    if (fp != 0) insert(fp);
  }
}

size_t CandidateSet::count() const {
  size_t n = 0;
  for (const auto& entry : pages)
    n += entry.second.size();
  for (const auto& entry : further)
    n += entry.second.size();
  return n;
}

TableRecovery::TableRecovery(TableContext& table) : table_(table), reader_(table.reader()) {}

void TableRecovery::refreshProfile() {
  // Only the record shape can change during a read (the live rows teach it).
  profile_ = ProfileOfTable(table_);
  identifierColumn_ = -1;
  if (const TableDescriptor* d = table_.descriptor(); d != nullptr && d->identifierRole >= 0)
    identifierColumn_ = table_.columns(*d).columnOf(static_cast<uint8_t>(d->identifierRole));
  if (!freeMarked_) {
    free_.begin(reader_.pageCount());
    for (const uint32_t p : reader_.freePages)
      free_.mark(p);
    freeMarked_ = true;
  }
}

int TableRecovery::collectCandidates(uint32_t index, CandidateSet& out) {
  refreshProfile();
  if (profile_.columns == 0) return kOk;
  walk_.begin(reader_.pageCount());
  if (!walk_.mark(index)) return index < reader_.pageCount() ? kOk : kShortRead;
  return collect(index, 0, false, out);
}

int TableRecovery::collect(uint32_t index, uint32_t depth, bool freeOnly, CandidateSet& out) {
  if (levels_.size() <= kMaxTreeDepth) levels_.resize(kMaxTreeDepth + 1);
  const int rc = reader_.readPage(index, levels_[depth]);
  if (rc != kOk) return rc;
  const uint8_t* page = levels_[depth].data();
  const uint32_t usable = reader_.usableSize();
  if (!freeOnly) {
    if (treePages_.size() < reader_.pageCount()) treePages_.resize(reader_.pageCount());
    treePages_[index] = true;
  }
  const BtreeHeader header = ReadBtreeHeader(page, index, usable);
  if (header.type == kTableLeafPage) {
    scanLeafPage(page, index, freeOnly, out);
    return kOk;
  }
  if (header.type != kTableInteriorPage || depth >= kMaxTreeDepth) return kOk;
  scanInteriorPage(page, index, freeOnly, out);
  std::vector<uint32_t> offsets;
  cellOffsets(page, header, usable, offsets);
  std::set<uint32_t> children;
  for (const uint32_t o : offsets) {
    if (o + kChildPointerSize <= usable) children.insert(Read32(page + o) - 1);
  }
  children.insert(header.rightChild - 1);
  for (const uint32_t child : children) {
    // A freed interior page leads only to pages that were freed with it.
    if (freeOnly && !free_.marked(child)) continue;
    if (!walk_.mark(child)) continue;
    const int c = collect(child, depth + 1, freeOnly, out);
    if (c != kOk) return c;
  }
  return kOk;
}

bool TableRecovery::cellFingerprint(const uint8_t* page, uint32_t offset, uint32_t end,
                                    uint64_t& fp, uint64_t& payload, uint32_t& record,
                                    uint32_t& local) const {
  if (offset >= end) return false;
  uint64_t key, hs;
  const uint32_t a = ReadVarint(page + offset, end - offset, payload);
  if (a == 0) return false;
  const uint32_t b = ReadVarint(page + offset + a, end - offset - a, key);
  if (b == 0 || offset + a + b >= end) return false;
  record = offset + a + b;
  local = LocalPayload(payload, reader_.usableSize());
  if (uint64_t{record} + local > end) return false;
  const uint32_t h = ReadVarint(page + record, local, hs);
  if (h == 0 || hs > local) return false;
  fp = BodyFingerprint(page + record + hs, payload - hs, local - hs);
  return true;
}

void TableRecovery::noteLiveCells(const LeafLayout& leaf) {
  for (const uint32_t o : leaf.cells) {
    uint64_t fp, payload, hs, entity;
    uint32_t record, local;
    if (!cellFingerprint(leaf.page, o, leaf.usable, fp, payload, record, local)) continue;
    live_.insert(fp);
    if (profile_.entityColumn < 0 || entityMixed_) continue;
    const uint32_t h = ReadVarint(leaf.page + record, local, hs);
    if (h == 0 || hs > local ||
        !RecordInteger(leaf.page + record + h, static_cast<uint32_t>(hs - h), local - h, 0,
                       static_cast<uint32_t>(profile_.entityColumn), entity))
      continue;
    if (entityKnown_ && entity != entity_) entityMixed_ = true;
    entity_ = entity;
    entityKnown_ = true;
  }
}

bool TableRecovery::entityMatches(const uint8_t* types, uint32_t headerBytes, uint64_t avail,
                                  uint32_t firstColumn) const {
  if (profile_.entityColumn < 0 || !entityKnown_ || entityMixed_) return true;
  uint64_t entity;
  return RecordInteger(types, headerBytes, avail, firstColumn,
                       static_cast<uint32_t>(profile_.entityColumn), entity) &&
         entity == entity_;
}

bool TableRecovery::cellEntityMatches(const uint8_t* record, uint32_t local) const {
  uint64_t hs;
  const uint32_t h = ReadVarint(record, local, hs);
  return h != 0 && hs <= local &&
         entityMatches(record + h, static_cast<uint32_t>(hs - h), local - h, 0);
}

bool TableRecovery::accept(const LeafLayout& leaf, const Proposal& p, Candidate& c) const {
  if (!acceptAt(leaf, p, c)) return false;
  // Free space holds layers of old bytes: a record another record was later written over shows
  // that one's header inside its own extent. Only the later one is sound there.
  return !holdsLaterRecord(leaf, c.offset + 1, c.offset + c.onPage);
}

namespace {

// A freeblock header at `o`, current or left behind: its next pointer leads on or ends the chain
// and its size, at least `minSize`, stays within the page.
bool PlausibleFreeblock(const uint8_t* page, uint32_t o, uint32_t usable, uint32_t minSize) {
  if (o + kFreeblockHeaderSize > usable) return false;
  const uint32_t next = FreeblockNext(page, o), size = FreeblockSize(page, o);
  return size >= minSize && o + size <= usable &&
         (next == 0 || (next > o + kFreeblockHeaderSize && next < usable));
}

// The smallest freeblock a record of n one-byte serial types can lie in: its header behind the
// freeblock header.
uint32_t SmallestFreeblockFor(uint32_t n) {
  return kFreeblockHeaderSize + n;
}

}  // namespace

bool TableRecovery::holdsLaterRecord(const LeafLayout& leaf, uint32_t from, uint32_t to) const {
  const uint32_t n = profile_.columns;
  if (n < 4 || n >= 0x7F || profile_.rowKeyColumn != 0) return false;
  const uint8_t* page = leaf.page;
  // A later cell that begins inside [from, to) shows its header size (that of n serial types)
  // and the NULL of its row-key column up to nine bytes behind its start: behind the freeblock
  // header that replaced its length and key when it was freed first, or behind its own length and
  // key when it was freed into a run a neighbour's freeblock heads. Its length must then be that of
  // the record its serial types describe.
  // The later cell may already be taken by an earlier find, so look past the end of the run.
  const uint32_t usable = leaf.usable;
  const uint64_t last = std::min<uint64_t>(uint64_t{to} + kMaxVarintSize, usable);
  // q - kSizedStart: the freeblock header in front of the header-size byte at q - 1.
  constexpr uint32_t kSizedStart = kFreeblockHeaderSize + 1;
  const uint32_t smallest = SmallestFreeblockFor(n);
  for (uint32_t q = std::max<uint32_t>(from, kSizedStart); q < last; ++q) {
    if (page[q] != 0) continue;
    // n + 1 is the size of a header of one-byte serial types, whether or not they survived;
    // a longer one must match the serial types behind it.
    const bool sized =
        page[q - 1] > n && page[q - 1] < 0x80 &&
        (page[q - 1] == n + 1 || SerialTypesLength(page + q, usable - q, n) + 1 == page[q - 1]);
    // (A header-size byte at the record's own first byte is the record itself read the other
    // way, with its first column lost: not a later cell.)
    if (sized && q > from && q - kSizedStart < to &&
        PlausibleFreeblock(page, q - kSizedStart, usable, smallest))
      return true;
    // Or a freeblock header in place of its length, key and header size.
    const uint32_t head = q - kFreeblockHeaderSize;
    const bool headless =
        head >= from && q < to && PlausibleFreeblock(page, head, usable, smallest);
    if (!sized && !headless) continue;
    // Its serial types must suit the table; its body may be overwritten in turn.
    const uint32_t types = SerialTypesLength(page + q, usable - q, n);
    RecordExtent later;
    if (types == 0 || !CheckRecord(profile_, page + q, types, later, true) || later.bodyBytes == 0)
      continue;
    // The headless cell's freeblock covers it.
    if (headless && PlausibleFreeblock(page, head, usable,
                                       kFreeblockHeaderSize + static_cast<uint32_t>(later.total())))
      return true;
    if (!sized) continue;
    const uint64_t payload = 1 + later.total();
    for (uint32_t keyBytes = 1; keyBytes <= 4; ++keyBytes) {
      for (uint32_t lengthBytes = 1; lengthBytes <= 3; ++lengthBytes) {
        if (q < 1 + keyBytes + lengthBytes) continue;
        const uint32_t s = q - 1 - keyBytes - lengthBytes;
        if (s < from || s >= to) continue;
        // SQLite writes varints in their shortest form: none begins with an empty group.
        uint64_t length, key;
        if (page[s] == 0x80 || page[s + lengthBytes] == 0x80) continue;
        if (ReadVarint(page + s, lengthBytes, length) == lengthBytes &&
            ReadVarint(page + s + lengthBytes, keyBytes, key) == keyBytes && length == payload)
          return true;
      }
    }
  }
  // A freeblock header, current or left behind, whose block ends where a live cell begins and
  // whose next pointer ends the chain or leads to a current freeblock: the cell at its offset
  // was freed after this record was written over. (Runs of serial types 8 and 9 read like
  // headers chained anywhere, so the pointer must lead somewhere real.)
  const auto isFreeblock = [&](uint32_t at) {
    for (const auto& [start, end] : leaf.freeblocks) {
      if (start == at) return true;
    }
    return false;
  };
  // High bytes a next pointer can have: 0, or that of a current freeblock.
  bool leads[256] = {true};
  for (const auto& [start, end] : leaf.freeblocks)
    leads[(start >> 8) & 0xFF] = true;
  for (uint32_t o = from; o < to && o + kFreeblockHeaderSize <= usable; ++o) {
    if (!leads[page[o]]) continue;
    const uint32_t next = FreeblockNext(page, o);
    if (next != 0 && (next <= o + kFreeblockHeaderSize || !isFreeblock(next))) continue;
    const uint32_t size = FreeblockSize(page, o);
    if (size >= kMinCellSize && o + size < usable &&
        std::find(leaf.cells.begin(), leaf.cells.end(), o + size) != leaf.cells.end())
      return true;
  }
  return false;
}

bool TableRecovery::acceptAt(const LeafLayout& leaf, const Proposal& p, Candidate& c) const {
  const uint32_t end = leaf.runEnd(p.offset);
  if (end == 0) return false;
  const uint8_t* page = leaf.page;
  const uint32_t off = p.offset;
  c.offset = off;
  c.source = p.source;
  c.form = p.form;
  c.runEnd = end;
  c.overflow = 0;
  if (p.form == Proposal::Form::kCell) {
    uint64_t payload;
    uint32_t record, local;
    if (!cellFingerprint(page, off, end, c.fingerprint, payload, record, local) ||
        !CheckFullRecord(profile_, page + record, payload, local, profile_.columns) ||
        !cellEntityMatches(page + record, local))
      return false;
    const uint64_t onPage =
        uint64_t{record - off} + local + (local < payload ? kOverflowPointerSize : 0);
    if (off + onPage > end) return false;
    if (local < payload && (c.overflow = Read32(page + record + local)) == 0) return false;
    c.onPage = static_cast<uint32_t>(onPage);
    c.size = payload;
    return true;
  }
  // A NULL in column 1 behind an overwritten column 0 reads like a whole header: when the record
  // does not stand read from column 0, it is read from column 1.
  // Not when the byte before holds the header size of a whole header: then the header is known.
  if (acceptRecord(page, off, end, false, c)) {
    if (page[off] == 0 || profile_.rowKeyColumn != 0 || off < kFreeblockHeaderSize) return true;
    // Read from column 1 on, column 0's serial type lies under the header of the freeblock the
    // cell became, a header whose size covers the cell. Without one, the serial types may be
    // those of a whole header that begins a few bytes earlier, shifted by a column or more (its
    // texts would come out shifted too): that header, its row-key NULL in place, is the reading
    // that holds.
    if (PlausibleFreeblock(page, off - kFreeblockHeaderSize, leaf.usable,
                           kFreeblockHeaderSize + c.onPage))
      return true;
    for (uint32_t j = 2; j <= 8 && j <= off; ++j) {
      const uint32_t q = off - j;
      Candidate whole = c;
      if (page[q] == 0 && leaf.runEnd(q) == end && acceptRecord(page, q, end, false, whole) &&
          q + whole.onPage > off) {
        c = whole;
        c.offset = q;
        return true;
      }
    }
    return true;
  }
  if (page[off] != 0 || profile_.rowKeyColumn != 0) return false;
  const uint32_t whole = SerialTypesLength(page + off, end - off, profile_.columns);
  if (off > 0 && whole != 0 && page[off - 1] == whole + 1) return false;
  return acceptRecord(page, off, end, true, c);
}

bool TableRecovery::acceptRecord(const uint8_t* page, uint32_t off, uint32_t end, bool firstLost,
                                 Candidate& c) const {
  const uint32_t usable = reader_.usableSize();
  RecordExtent ext;
  c.prependNull = firstLost && page[off] == 0;
  c.overflow = 0;
  if (!CheckRecord(profile_, page + off, end - off, ext, true, firstLost)) return false;
  // A record that holds no value says nothing; zeroed space looks like one.
  if (ext.bodyBytes == 0) return false;
  if (!entityMatches(page + off, ext.headerBytes, end - off, ext.firstLost ? 1 : 0)) return false;
  const uint32_t bodyStart = off + ext.headerBytes;
  // The payload the row had: its header-size varint and any overwritten first serial type come
  // before the candidate.
  const uint64_t lostTypes = ext.firstLost ? 1 : 0;
  uint64_t sizeLength = 1;
  while (VarintLength(ext.headerBytes + lostTypes + sizeLength) > sizeLength)
    ++sizeLength;
  const uint64_t payload = sizeLength + lostTypes + ext.total();
  const uint32_t local = LocalPayload(payload, usable);
  c.size = ext.total();
  if (local == payload) {
    if (ext.total() > end - off) return false;
    c.onPage = static_cast<uint32_t>(ext.total());
    c.fingerprint = BodyFingerprint(page + bodyStart, ext.bodyBytes, ext.bodyBytes);
    return true;
  }
  // A row that spilled onto overflow pages: the page keeps `local` payload bytes and the first
  // overflow page number.
  const uint64_t before = sizeLength + lostTypes;
  if (off < before || local < before + ext.headerBytes) return false;
  const uint64_t pointer = off - before + local;
  if (pointer + kOverflowPointerSize > end) return false;
  c.overflow = Read32(page + pointer);
  if (c.overflow == 0) return false;
  c.onPage = static_cast<uint32_t>(pointer + kOverflowPointerSize - off);
  c.fingerprint = BodyFingerprint(page + bodyStart, ext.bodyBytes, pointer - bodyStart);
  return true;
}

void TableRecovery::scanLeafPage(const uint8_t* page, uint32_t index, bool freePage,
                                 CandidateSet& out) {
  LeafLayout leaf;
  if (!leaf.load(page, index, reader_.usableSize())) return;
  if (!freePage) noteLiveCells(leaf);
  const uint32_t n = profile_.columns;
  if (n == 0) return;
  std::vector<Proposal> proposals;
  ScanFreeblocks(leaf, n, IdentifierColumn{identifierColumn_}, proposals);
  ScanBehindHighestCell(leaf, n, proposals);
  ScanUnallocatedGap(leaf, n, proposals);
  ScanStalePointers(leaf, n, proposals);
  std::vector<Candidate> found;
  for (const Proposal& p : proposals) {
    Candidate c;
    if (!accept(leaf, p, c)) continue;
    if (freePage) c.source = RowSource::kFreePage;
    // Its bytes are taken: a later find at the same place, or overlapping it, is not a record.
    leaf.claim(c.offset, c.offset + c.onPage);
    found.push_back(c);
  }
  std::vector<Candidate> more;
  searchFurther(leaf, freePage, found, more);
  if (!found.empty()) out.pages[index] = std::move(found);
  if (!more.empty()) out.further[index] = std::move(more);
}

void TableRecovery::scanInteriorPage(const uint8_t* page, uint32_t index, bool freePage,
                                     CandidateSet& out) {
  // An interior page that was a leaf before the tree grew keeps that leaf's cells below its own.
  LeafLayout layout;
  if (!layout.load(page, index, reader_.usableSize(), true) || profile_.columns == 0) return;
  std::vector<Candidate> more;
  searchFurther(layout, freePage, {}, more);
  if (!more.empty()) out.further[index] = std::move(more);
}

void TableRecovery::searchFurther(LeafLayout& leaf, bool freePage,
                                  const std::vector<Candidate>& earlier,
                                  std::vector<Candidate>& more) {
  const uint32_t n = profile_.columns;
  // Records without a text column carry too little to be told from other bytes.
  bool anyText = false;
  for (uint32_t c = 0; c < n; ++c)
    anyText = anyText || (profile_.acceptAt(c) & kAcceptText) != 0;
  if (!anyText) return;
  const uint8_t* bytes = leaf.page;
  const auto sourceOf = [&](uint32_t offset) {
    return freePage ? RowSource::kFreePage : leaf.sourceAt(offset);
  };
  // Rows deleted one after another merge into one freeblock; each new freeblock header lands on
  // the first bytes of the next row, so every record in it lost its first four bytes. Walk on
  // from each freeblock start record by record: the next cell begins where a record ends.
  for (const auto& [f, e] : leaf.freeblocks)
    walkDamagedCells(leaf, f, e, sourceOf(f), earlier, more);
  // Whole cells: rows freed at the content start, and the first rows freed into a freeblock.
  std::vector<Proposal> proposals;
  ScanWholeCells(leaf, profile_, proposals);
  for (const Proposal& p : proposals) {
    Candidate c;
    if (!accept(leaf, {p.offset, sourceOf(p.offset), p.form}, c)) continue;
    leaf.claim(c.offset, c.offset + c.onPage);
    more.push_back(c);
  }
  // Behind every record found, the next cell may follow with its first bytes overwritten.
  const auto walkBehind = [&](size_t from) {
    for (size_t i = from; i < more.size(); ++i) {
      const uint32_t e = more[i].offset + more[i].onPage;
      const uint32_t end = leaf.runEnd(e);
      if (end != 0) walkDamagedCells(leaf, e, end, sourceOf(e), earlier, more);
    }
  };
  for (const Candidate& c : earlier) {
    const uint32_t e = c.offset + c.onPage;
    const uint32_t end = leaf.runEnd(e);
    if (end != 0) walkDamagedCells(leaf, e, end, sourceOf(e), earlier, more);
  }
  walkBehind(0);
  // Last, anywhere in what is left: records whose header-size byte survived in front of exactly
  // n serial types, and records behind the four bytes of a freeblock header (current or one the
  // content area has since grown over).
  const bool aliasFirst = profile_.rowKeyColumn == 0;
  const uint32_t usable = leaf.usable;
  const auto freeblockHeaderBefore = [&](uint32_t q) {
    return q >= kFreeblockHeaderSize &&
           PlausibleFreeblock(bytes, q - kFreeblockHeaderSize, usable, SmallestFreeblockFor(n));
  };
  for (const auto& [begin, end] : leaf.freeRuns(n + 2)) {
    for (uint32_t q = std::max<uint32_t>(begin, 1); q + n <= end; ++q) {
      const uint8_t v = bytes[q - 1];
      const bool sized = v > n && v < 0x80 && (!aliasFirst || bytes[q] == 0) &&
                         SerialTypesLength(bytes + q, end - q, n) + 1 == v;
      if (!sized && !freeblockHeaderBefore(q)) continue;
      if (leaf.runEnd(q) == 0) continue;
      Candidate c;
      if (!accept(leaf, {q, sourceOf(q), Proposal::Form::kRecord}, c) || c.onPage > end - q)
        continue;
      // Found on so little evidence, it must carry a text.
      const uint32_t types =
          c.prependNull || bytes[q] != 0 ? profile_.columns - 1 : profile_.columns;
      if (!HasText(bytes + q, SerialTypesLength(bytes + q, end - q, types))) continue;
      leaf.claim(c.offset, c.offset + c.onPage);
      const size_t at = more.size();
      more.push_back(c);
      walkBehind(at);
      q = c.offset + c.onPage - 1;
    }
  }
}

void TableRecovery::walkDamagedCells(LeafLayout& leaf, uint32_t o, uint32_t end, RowSource source,
                                     const std::vector<Candidate>& earlier,
                                     std::vector<Candidate>& out) {
  while (o + 5 <= end) {
    // The four bytes are a freeblock header, current or one a later merge left behind.
    if (!PlausibleFreeblock(leaf.page, o, leaf.usable, kMinCellSize)) break;
    uint32_t starts[2];
    const uint32_t readings = DamagedCellStarts(leaf, o, profile_.columns, starts);
    if (readings == 0) break;
    const uint32_t start = starts[0];
    if (leaf.runEnd(start) == 0) {
      // Taken by an earlier find (the chain head, a stale pointer): step over it.
      const Candidate* taken = nullptr;
      const std::vector<Candidate>* lists[] = {&earlier, &out};
      for (const std::vector<Candidate>* list : lists) {
        for (const Candidate& c : *list) {
          if (c.offset == start) taken = &c;
        }
      }
      if (taken == nullptr) break;
      o = taken->offset + taken->onPage;
      continue;
    }
    // The likelier reading first; the other when the first does not hold.
    Candidate c;
    bool found = false;
    for (uint32_t i = 0; i < readings && !found; ++i) {
      found = leaf.runEnd(starts[i]) != 0 &&
              accept(leaf, {starts[i], source, Proposal::Form::kRecord}, c) &&
              c.onPage <= end - starts[i];
    }
    if (!found) break;
    leaf.claim(c.offset, c.offset + c.onPage);
    out.push_back(c);
    o = c.offset + c.onPage;
  }
}

bool TableRecovery::assemble(const uint8_t* start, uint32_t onPage, uint32_t firstPage,
                             uint64_t size) {
  reader_.rowBuffer.assign(start, start + onPage);
  if (reader_.appendOverflow(firstPage, size, &free_) != kOk) return false;
  assembled_.assign(reader_.rowBuffer.begin(), reader_.rowBuffer.end());
  return assembled_.size() >= size;
}

void TableRecovery::deliverPage(uint32_t index, const std::vector<Candidate>& list,
                                RowVisitor& visitor) {
  if (reader_.readPage(index, page_) != kOk) return;
  deliverFrom(page_.data(), list, visitor);
}

void TableRecovery::deliverFrom(const uint8_t* page, const std::vector<Candidate>& list,
                                RowVisitor& visitor) {
  for (const Candidate& c : list) {
    if (live_.contains(c.fingerprint) || delivered_.contains(c.fingerprint)) continue;
    RowInput in;
    in.offset = c.offset;
    in.deleted = 1;
    in.source = c.source;
    bool kept;
    if (c.form == Proposal::Form::kRecord) {
      in.mode = RowMode::kCandidate;
      in.bytes = page + c.offset;
      in.pageSpace = static_cast<uint32_t>(c.size);
      if (c.overflow != 0) {
        // The whole record, its texts tested, from the freed overflow pages.
        RecordExtent ext;
        if (!assemble(page + c.offset, c.onPage - kOverflowPointerSize, c.overflow, c.size) ||
            !CheckRecord(profile_, assembled_.data(), c.size, ext, false, c.prependNull) ||
            ext.total() != c.size)
          continue;
        in.bytes = assembled_.data();
      }
      if (c.prependNull) {
        // Column 0 is the row-key alias, NULL in every record: give the record its serial type.
        if (c.overflow == 0) assembled_.assign(in.bytes, in.bytes + c.size);
        assembled_.insert(assembled_.begin(), uint8_t{0});
        in.bytes = assembled_.data();
        in.pageSpace += 1;
      }
      in.extentEnd = c.offset + c.onPage;
      kept = visitor.visit(in);
    } else {
      if (c.overflow != 0) {
        uint64_t fp, payload;
        uint32_t record, local;
        if (!cellFingerprint(page, c.offset, c.runEnd, fp, payload, record, local) ||
            !assemble(page + record, local, c.overflow, payload) ||
            !CheckFullRecord(profile_, assembled_.data(), payload, payload, profile_.columns))
          continue;
      }
      in.mode = RowMode::kCell;
      in.bytes = page + c.offset;
      in.pageSpace = c.runEnd - c.offset;
      in.extentEnd = c.runEnd;
      // A recovered row key says nothing about the live rows.
      const uint64_t highest = table_.maxRowKey();
      kept = visitor.visit(in);
      table_.restoreMaxRowKey(highest);
    }
    if (kept) delivered_.insert(c.fingerprint);
  }
}

void TableRecovery::deliverCandidates(const CandidateSet& candidates, RowVisitor& visitor) {
  if (profile_.columns == 0) refreshProfile();
  visitor.expect(candidates.count());
  for (const auto& [index, list] : candidates.pages)
    deliverPage(index, list, visitor);
  for (const auto& [index, list] : candidates.further)
    deliverPage(index, list, visitor);
}

bool TableRecovery::freePagesAmbiguous() {
  for (const PageReader::DeclaredTable& table : reader_.declaredTables()) {
    if (SameTableName(table.name, table_.table()) ||
        static_cast<uint32_t>(table.declaration.columns) != profile_.columns)
      continue;
    if (ProfilesOverlap(profile_, ProfileOfDeclaration(table.declaration, profile_.columns)))
      return true;
  }
  return false;
}

void TableRecovery::deliverFreePageCells(const LeafLayout& leaf, RowVisitor& visitor,
                                         RowSource source) {
  std::vector<uint32_t> ends;
  cellExtentEnds(leaf.cells, leaf.usable, ends);
  for (size_t i = 0; i < leaf.cells.size(); ++i) {
    const uint32_t o = leaf.cells[i];
    uint64_t fp, payload;
    uint32_t record, local;
    if (!cellFingerprint(leaf.page, o, leaf.usable, fp, payload, record, local) ||
        !CheckFullRecord(profile_, leaf.page + record, payload, local, 1) ||
        !cellEntityMatches(leaf.page + record, local))
      continue;
    if (live_.contains(fp) || delivered_.contains(fp)) continue;
    if (local < payload) {
      if (uint64_t{record} + local + kOverflowPointerSize > leaf.usable) continue;
      const uint32_t first = Read32(leaf.page + record + local);
      if (!assemble(leaf.page + record, local, first, payload) ||
          !CheckFullRecord(profile_, assembled_.data(), payload, payload, 1))
        continue;
    }
    RowInput in;
    in.bytes = leaf.page + o;
    in.pageSpace = leaf.usable - o;
    in.offset = o;
    in.extentEnd = ends[i];
    in.mode = RowMode::kCell;
    in.deleted = 1;
    in.source = source;
    if (visitor.visit(in)) delivered_.insert(fp);
  }
}

// Column-count test: the first cell's record has as many columns as the table (a leaf without
// cells passes).
bool TableRecovery::firstCellHasColumns(const LeafLayout& leaf) const {
  if (leaf.cells.empty()) return true;
  uint64_t fp, payload, hs;
  uint32_t record, local;
  if (!cellFingerprint(leaf.page, leaf.cells[0], leaf.usable, fp, payload, record, local))
    return false;
  const uint32_t h = ReadVarint(leaf.page + record, local, hs);
  if (h == 0 || hs > local) return false;
  uint32_t count = 0;
  for (uint64_t pos = record + h; pos < record + hs; ++count) {
    uint64_t t;
    const uint32_t k = ReadVarint(leaf.page + pos, record + hs - pos, t);
    if (k == 0) break;
    pos += k;
  }
  return count == profile_.columns;
}

bool TableRecovery::entityTells() const {
  return profile_.entityColumn >= 0 && entityKnown_ && !entityMixed_;
}

int TableRecovery::scanOldPages(RowVisitor& visitor) {
  refreshProfile();
  if (profile_.columns == 0 || reader_.oldPages().empty()) return kOk;
  const bool ambiguous = !entityTells() && freePagesAmbiguous();
  const uint32_t usable = reader_.usableSize();
  PageBuffer buffer;
  int last = kOk;
  for (const PageReader::OldPage& old : reader_.oldPages()) {
    const int rc = reader_.readOldPage(old, buffer);
    if (rc != kOk) {
      last = rc;
      continue;
    }
    LeafLayout layout;
    if (!layout.load(buffer.data(), old.index, usable)) continue;
    const bool ours = old.index < treePages_.size() && treePages_[old.index];
    if (!ours && (ambiguous || !firstCellHasColumns(layout))) continue;
    deliverFreePageCells(layout, visitor, RowSource::kOldPage);
    CandidateSet found;
    scanLeafPage(buffer.data(), old.index, true, found);
    for (auto* part : {&found.pages, &found.further})
      for (auto& [index, list] : *part) {
        for (Candidate& c : list)
          c.source = RowSource::kOldPage;
        deliverFrom(buffer.data(), list, visitor);
      }
  }
  return last;
}

int TableRecovery::scanFreePages(RowVisitor& visitor) {
  refreshProfile();
  if (profile_.columns == 0 || (reader_.freePages.empty() && reader_.freeTrunks.empty()))
    return kOk;
  // Pages of another table whose records look the same cannot be told from this table's, unless
  // the entity number tells them apart.
  if (!entityTells() && freePagesAmbiguous()) return kOk;
  const uint32_t usable = reader_.usableSize();
  int last = kOk;
  for (const uint32_t index : reader_.freePages) {
    int rc = reader_.readPage(index, page_);
    if (rc != kOk) {
      last = rc;
      continue;
    }
    const uint8_t type = page_[index == 0 ? 100 : 0];
    if (type != kTableLeafPage && type != kTableInteriorPage) continue;
    // The leaves: the page itself, or the freed pages below a freed interior page.
    CandidateSet leaves;
    walk_.begin(reader_.pageCount());
    walk_.mark(index);
    std::vector<uint32_t> leafPages;
    {
      struct Lister {
        TableRecovery& self;
        std::vector<uint32_t>& out;
        void run(uint32_t i, uint32_t depth) {
          PageBuffer& buf = self.levels_[depth];
          if (self.reader_.readPage(i, buf) != kOk) return;
          const uint32_t u = self.reader_.usableSize();
          const BtreeHeader h = ReadBtreeHeader(buf.data(), i, u);
          if (h.type == kTableLeafPage) {
            out.push_back(i);
            return;
          }
          if (h.type != kTableInteriorPage || depth >= kMaxTreeDepth) return;
          std::vector<uint32_t> offsets;
          cellOffsets(buf.data(), h, u, offsets);
          std::set<uint32_t> children;
          for (const uint32_t o : offsets) {
            if (o + kChildPointerSize <= u) children.insert(Read32(buf.data() + o) - 1);
          }
          children.insert(h.rightChild - 1);
          for (const uint32_t child : children) {
            if (self.free_.marked(child) && self.walk_.mark(child)) run(child, depth + 1);
          }
        }
      };
      if (levels_.size() <= kMaxTreeDepth) levels_.resize(kMaxTreeDepth + 1);
      Lister{*this, leafPages}.run(index, 0);
    }
    std::sort(leafPages.begin(), leafPages.end());
    // Column-count test on each leaf's first cell, then its cells, then its free space.
    std::vector<uint32_t> passed;
    for (const uint32_t leaf : leafPages) {
      rc = reader_.readPage(leaf, page_);
      if (rc != kOk) {
        last = rc;
        continue;
      }
      LeafLayout layout;
      if (!layout.load(page_.data(), leaf, usable)) continue;
      if (!firstCellHasColumns(layout)) continue;
      passed.push_back(leaf);
      deliverFreePageCells(layout, visitor);
    }
    for (const uint32_t leaf : passed) {
      if (reader_.readPage(leaf, page_) == kOk) scanLeafPage(page_.data(), leaf, true, leaves);
    }
    deliverCandidates(leaves, visitor);
  }
  // Last, the pages that became trunks: what they held before lies behind their lists.
  if (const int rc = scanTrunkPages(visitor); rc != kOk) last = rc;
  return last;
}

int TableRecovery::scanTrunkPages(RowVisitor& visitor) {
  int last = kOk;
  CandidateSet found;
  for (const PageReader::FreeTrunk& trunk : reader_.freeTrunks) {
    if (const int rc = reader_.readPage(trunk.index, page_); rc != kOk) {
      last = rc;
      continue;
    }
    LeafLayout layout;
    layout.loadTrunk(page_.data(), trunk.index, reader_.usableSize(), trunk.listEnd);
    std::vector<Candidate> more;
    searchFurther(layout, true, {}, more);
    if (!more.empty()) found.further[trunk.index] = std::move(more);
  }
  deliverCandidates(found, visitor);
  return last;
}

int collectCandidates(TableContext& table, uint32_t index, CandidateSet& candidates) {
  return TableRecovery(table).collectCandidates(index, candidates);
}

void deliverCandidates(TableContext& table, const CandidateSet& candidates, RowVisitor& visitor) {
  TableRecovery recovery(table);
  recovery.deliverCandidates(candidates, visitor);
}

int scanFreePages(TableContext& table, RowVisitor& visitor) {
  return TableRecovery(table).scanFreePages(visitor);
}

}  // namespace qm
