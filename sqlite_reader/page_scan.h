// The searches of one table leaf page for records of deleted rows. The page is taken apart
// once (live cells, freeblock chain, the free runs between them); each search proposes
// offsets, and only records that lie wholly inside one free run are ever decoded.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "sqlite_reader/btree_page.h"
#include "sqlite_reader/record_check.h"
#include "sqlite_reader/row_decoding.h"

namespace qm {

// One leaf page as the searches see it.
struct LeafLayout {
  const uint8_t* page = nullptr;
  uint32_t index = 0;
  uint32_t usable = 0;
  BtreeHeader header;
  std::vector<uint32_t> cells;  // live cell offsets in pointer order
  // Bytes nothing deleted can lie in: the page header and pointer array, the live cells and the
  // four-byte headers of the freeblocks; sorted, merged [begin, end) ranges.
  std::vector<std::pair<uint32_t, uint32_t>> used;
  std::vector<std::pair<uint32_t, uint32_t>> freeblocks;  // [start, start + size)

  // Lays out `page`, a table leaf or (with `interior`) a table interior page; false when it is
  // not one.
  bool load(const uint8_t* page, uint32_t index, uint32_t usable, bool interior = false);
  // Lays out a free-list trunk page: its first `listEnd` bytes (the trunk header and its array of
  // leaf page numbers) are taken, the rest is one free run of stale bytes.
  void loadTrunk(const uint8_t* page, uint32_t index, uint32_t usable, uint32_t listEnd);
  // Where a record starting at `offset` lies: in a freeblock or in unallocated space.
  RowSource sourceAt(uint32_t offset) const;
  // End of the free run holding `offset`; 0 when `offset` is not free.
  uint32_t runEnd(uint32_t offset) const;
  // Marks [begin, end) as taken by a recovered record.
  void claim(uint32_t begin, uint32_t end);
  // Free runs of at least `minBytes` bytes, in ascending order.
  std::vector<std::pair<uint32_t, uint32_t>> freeRuns(uint32_t minBytes) const;
};

// What a search proposes: where a record starts and what it starts with.
struct Proposal {
  enum class Form : uint8_t {
    kRecord,  // the first serial type of a record whose header-size varint may be lost
    kCell,    // a whole cell: payload length, row key, then the record
  };
  uint32_t offset = 0;
  RowSource source = RowSource::kFreeblock;
  Form form = Form::kRecord;
};

// A column whose 36-character identifier every row of the table holds (the message table's
// guid); -1 for none.
struct IdentifierColumn {
  int32_t index = -1;
};

// The four searches of the page, in their order: the freeblock chain (A), the space behind the
// highest cell (B), the unallocated gap (C) and stale cell pointers (D). `n` is the column count
// of the table's records; an identifier column adds its test to scanner A.
void ScanFreeblocks(const LeafLayout& leaf, uint32_t n, IdentifierColumn identifier,
                    std::vector<Proposal>& out);
// The same, with the identifier test of the classic message table (column 1) or none.
inline void ScanFreeblocks(const LeafLayout& leaf, uint32_t n, bool messageTable,
                           std::vector<Proposal>& out) {
  ScanFreeblocks(leaf, n, IdentifierColumn{messageTable ? 1 : -1}, out);
}
void ScanBehindHighestCell(const LeafLayout& leaf, uint32_t n, std::vector<Proposal>& out);
void ScanUnallocatedGap(const LeafLayout& leaf, uint32_t n, std::vector<Proposal>& out);
void ScanStalePointers(const LeafLayout& leaf, uint32_t n, std::vector<Proposal>& out);

// The searches that come after them: every position of every free run left unclaimed is tried
// as the start of a whole cell (the records that follow the first one of a merged freeblock,
// rows whose cell was at the content start, copies left by page rebuilds).
void ScanWholeCells(const LeafLayout& leaf, const TableProfile& profile,
                    std::vector<Proposal>& out);

// Where the record of a freed cell that starts at `o` begins when the cell's first four bytes
// were overwritten by a freeblock header: behind them, after the record's header-size varint
// when that survived (its value matches n serial types). False when `o` is too near the end.
bool DamagedCellStart(const LeafLayout& leaf, uint32_t o, uint32_t n, uint32_t& start);

// The same with the other reading too: when the byte behind the freeblock header can be the
// header-size varint, it can as well be the first serial type left (a text whose length makes
// the same number). `starts` receives the likelier start first; returns how many (0 to 2).
uint32_t DamagedCellStarts(const LeafLayout& leaf, uint32_t o, uint32_t n, uint32_t starts[2]);

// Bytes `count` varints take from `p` within `avail`; 0 when they do not fit.
uint32_t SerialTypesLength(const uint8_t* p, uint64_t avail, uint32_t count);

// Header bytes plus body bytes of a record whose serial types start at `p`: `count` of them
// when given, otherwise n (one fewer when the first byte is not 0). Stops growing past `limit`;
// 0 when the header does not fit.
uint64_t RecordLength(const uint8_t* p, uint64_t avail, uint32_t n, uint64_t limit);

}  // namespace qm
