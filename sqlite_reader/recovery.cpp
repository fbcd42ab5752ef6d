#include "sqlite_reader/recovery.h"

#include <algorithm>
#include <set>
#include <string>

#include "platform/status.h"
#include "sqlite_reader/create_table.h"
#include "sqlite_reader/record_values.h"
#include "sqlite_reader/table_read.h"
#include "sqlite_reader/table_shape.h"
#include "sqlite_reader/varint.h"

namespace qm {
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

bool TextIs(const RawValue& v, std::string_view s) {
  return v.serialType >= 13 && (v.serialType & 1) && v.size == s.size() &&
         std::equal(s.begin(), s.end(), reinterpret_cast<const char*>(v.data));
}

}  // namespace

size_t CandidateSet::count() const {
  size_t n = 0;
  for (const auto& entry : pages)
    n += entry.second.size();
  for (const auto& entry : further)
    n += entry.second.size();
  return n;
}

TableRecovery::TableRecovery(PageReader& reader) : reader_(reader) {}

void TableRecovery::refreshProfile() {
  profile_ = ProfileOfTable(reader_, reader_.tableName);
  messageTable_ = SameTableName(reader_.tableName, "message");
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
  const BtreeHeader header = ReadBtreeHeader(page, index, usable);
  if (header.type == kTableLeafPage) {
    scanLeafPage(page, index, freeOnly, out);
    return kOk;
  }
  if (header.type != kTableInteriorPage || depth >= kMaxTreeDepth) return kOk;
  std::vector<uint32_t> offsets;
  cellOffsets(page, header, usable, offsets);
  std::set<uint32_t> children;
  for (const uint32_t o : offsets) {
    if (o + 4 <= usable) children.insert(Read32(page + o) - 1);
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
    uint64_t fp, payload;
    uint32_t record, local;
    if (cellFingerprint(leaf.page, o, leaf.usable, fp, payload, record, local)) live_.insert(fp);
  }
}

bool TableRecovery::accept(const LeafLayout& leaf, const Proposal& p, Candidate& c) const {
  const uint32_t end = leaf.runEnd(p.offset);
  if (end == 0) return false;
  const uint8_t* page = leaf.page;
  const uint32_t off = p.offset;
  const uint32_t usable = leaf.usable;
  c.offset = off;
  c.source = p.source;
  c.form = p.form;
  c.runEnd = end;
  c.overflow = 0;
  if (p.form == Proposal::Form::kCell) {
    uint64_t payload;
    uint32_t record, local;
    if (!cellFingerprint(page, off, end, c.fingerprint, payload, record, local) ||
        !CheckFullRecord(profile_, page + record, payload, local, profile_.columns))
      return false;
    const uint64_t onPage = uint64_t{record - off} + local + (local < payload ? 4 : 0);
    if (off + onPage > end) return false;
    if (local < payload && (c.overflow = Read32(page + record + local)) == 0) return false;
    c.onPage = static_cast<uint32_t>(onPage);
    c.size = payload;
    return true;
  }
  RecordExtent ext;
  if (!CheckRecord(profile_, page + off, end - off, ext, true)) return false;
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
  if (pointer + 4 > end) return false;
  c.overflow = Read32(page + pointer);
  if (c.overflow == 0) return false;
  c.onPage = static_cast<uint32_t>(pointer + 4 - off);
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
  ScanFreeblocks(leaf, n, messageTable_, proposals);
  ScanBehindHighestCell(leaf, n, proposals);
  ScanUnallocatedGap(leaf, n, proposals);
  ScanStalePointers(leaf, n, proposals);
  const auto take = [&](const std::vector<Proposal>& list, std::vector<Candidate>& into) {
    for (const Proposal& p : list) {
      Candidate c;
      if (!accept(leaf, p, c)) continue;
      if (freePage) c.source = RowSource::kFreePage;
      // Its bytes are taken: a later find at the same place, or overlapping it, is not a record.
      leaf.claim(c.offset, c.offset + c.onPage);
      into.push_back(c);
    }
  };
  std::vector<Candidate> found;
  take(proposals, found);
  if (!found.empty()) out.pages[index] = std::move(found);
  static const std::vector<Candidate> kNone;
  const auto firsts = out.pages.find(index);
  const std::vector<Candidate>& earlier = firsts == out.pages.end() ? kNone : firsts->second;
  std::vector<Candidate> more;
  // Rows deleted one after another merge into one freeblock; each new freeblock header lands on
  // the first bytes of the next row, so every record in it lost its first four bytes. Walk on
  // from each freeblock start record by record: the next cell begins where a record ends.
  const uint8_t* bytes = leaf.page;
  for (uint32_t f = leaf.header.firstFreeblock, previous = 0;
       f != 0 && f > previous && f + 4 <= leaf.usable; previous = f, f = Read16(bytes + f)) {
    const uint32_t size = Read16(bytes + f + 2);
    if (size == 0 || f + size > leaf.usable) break;
    walkDamagedCells(leaf, f, f + size, freePage ? RowSource::kFreePage : RowSource::kFreeblock,
                     earlier, more);
  }
  proposals.clear();
  ScanWholeCells(leaf, profile_, proposals);
  take(proposals, more);
  if (!more.empty()) out.further[index] = std::move(more);
}

void TableRecovery::walkDamagedCells(LeafLayout& leaf, uint32_t o, uint32_t end, RowSource source,
                                     const std::vector<Candidate>& earlier,
                                     std::vector<Candidate>& out) {
  while (o + 5 <= end) {
    uint32_t start;
    if (!DamagedCellStart(leaf, o, profile_.columns, start)) break;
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
    Candidate c;
    if (!accept(leaf, {start, source, Proposal::Form::kRecord}, c) || c.onPage > end - start) break;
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
  const uint8_t* page = page_.data();
  for (const Candidate& c : list) {
    if (live_.count(c.fingerprint) != 0 || delivered_.count(c.fingerprint) != 0) continue;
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
        if (!assemble(page + c.offset, c.onPage - 4, c.overflow, c.size) ||
            !CheckRecord(profile_, assembled_.data(), c.size, ext) || ext.total() != c.size)
          continue;
        in.bytes = assembled_.data();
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
      const uint64_t messages = reader_.maxMessageRowId, contacts = reader_.maxContactRowId;
      kept = visitor.visit(in);
      reader_.maxMessageRowId = messages, reader_.maxContactRowId = contacts;
    }
    if (kept) delivered_.insert(c.fingerprint);
  }
}

void TableRecovery::deliverCandidates(const CandidateSet& candidates, RowVisitor& visitor) {
  if (profile_.columns == 0) refreshProfile();
  for (const auto& [index, list] : candidates.pages)
    deliverPage(index, list, visitor);
  for (const auto& [index, list] : candidates.further)
    deliverPage(index, list, visitor);
}

bool TableRecovery::freePagesAmbiguous() {
  std::vector<uint32_t> leaves;
  reader_.collectLeavesInKeyOrder(0, leaves);
  std::vector<uint32_t> offsets;
  std::vector<RawValue> values;
  PageBuffer buffer;
  const uint32_t usable = reader_.usableSize();
  for (const uint32_t leaf : leaves) {
    if (reader_.readPage(leaf, buffer) != kOk) break;
    const uint8_t* page = buffer.data();
    cellOffsets(page, ReadBtreeHeader(page, leaf, usable), usable, offsets);
    for (const uint32_t o : offsets) {
      CellPayload cell;
      if (reader_.cellPayload(page, o, cell) != kOk ||
          !ParseRecord(cell.bytes, cell.size, values) || values.size() < 5 ||
          !TextIs(values[0], "table") || values[3].serialType < 1 || values[3].serialType > 4 ||
          values[4].serialType < 13 || !(values[4].serialType & 1))
        continue;
      const std::string name(reinterpret_cast<const char*>(values[1].data), values[1].size);
      if (SameTableName(name, reader_.tableName)) continue;
      TableDeclaration decl;
      const std::string sql(reinterpret_cast<const char*>(values[4].data), values[4].size);
      if (!ParseCreateTable(sql, decl) || decl.withoutRowid) continue;
      if (static_cast<uint32_t>(decl.columns) != profile_.columns) continue;
      if (ProfilesOverlap(profile_, ProfileOfDeclaration(decl, profile_.columns))) return true;
    }
  }
  return false;
}

void TableRecovery::deliverFreePageCells(const LeafLayout& leaf, RowVisitor& visitor) {
  std::vector<uint32_t> ends;
  cellExtentEnds(leaf.cells, leaf.usable, ends);
  for (size_t i = 0; i < leaf.cells.size(); ++i) {
    const uint32_t o = leaf.cells[i];
    uint64_t fp, payload;
    uint32_t record, local;
    if (!cellFingerprint(leaf.page, o, leaf.usable, fp, payload, record, local) ||
        !CheckFullRecord(profile_, leaf.page + record, payload, local, 1))
      continue;
    if (live_.count(fp) != 0 || delivered_.count(fp) != 0) continue;
    if (local < payload) {
      if (uint64_t{record} + local + 4 > leaf.usable) continue;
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
    in.source = RowSource::kFreePage;
    if (visitor.visit(in)) delivered_.insert(fp);
  }
}

int TableRecovery::scanFreePages(RowVisitor& visitor) {
  refreshProfile();
  if (profile_.columns == 0 || reader_.freePages.empty()) return kOk;
  // Pages of another table whose records look the same cannot be told from this table's.
  if (freePagesAmbiguous()) return kOk;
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
            if (o + 4 <= u) children.insert(Read32(buf.data() + o) - 1);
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
      if (!layout.cells.empty()) {
        uint64_t fp, payload, hs;
        uint32_t record, local;
        if (!cellFingerprint(page_.data(), layout.cells[0], usable, fp, payload, record, local))
          continue;
        const uint32_t h = ReadVarint(page_.data() + record, local, hs);
        if (h == 0 || hs > local) continue;
        uint32_t count = 0;
        for (uint64_t pos = record + h; pos < record + hs; ++count) {
          uint64_t t;
          const uint32_t k = ReadVarint(page_.data() + pos, record + hs - pos, t);
          if (k == 0) break;
          pos += k;
        }
        if (count != profile_.columns) continue;
      }
      passed.push_back(leaf);
      deliverFreePageCells(layout, visitor);
    }
    for (const uint32_t leaf : passed) {
      if (reader_.readPage(leaf, page_) == kOk) scanLeafPage(page_.data(), leaf, true, leaves);
    }
    deliverCandidates(leaves, visitor);
  }
  return last;
}

int collectCandidates(PageReader& reader, uint32_t index, CandidateSet& candidates) {
  return TableRecovery(reader).collectCandidates(index, candidates);
}

void deliverCandidates(PageReader& reader, const CandidateSet& candidates, RowVisitor& visitor) {
  TableRecovery recovery(reader);
  recovery.deliverCandidates(candidates, visitor);
}

int scanFreePages(PageReader& reader, RowVisitor& visitor) {
  return TableRecovery(reader).scanFreePages(visitor);
}

}  // namespace qm
