// Deleted-row recovery: records of a table found in the free space of its b-tree pages
// (freeblocks, the unallocated gap, stale cell pointers) and on free-list pages.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "sqlite_reader/page_reader.h"
#include "sqlite_reader/row_decoding.h"

namespace qm {

class RowVisitor;

// One presumed record: the page offset of its first serial type and the scanner that found it.
struct Candidate {
  uint32_t offset = 0;
  RowSource source = RowSource::kFreeblock;
};

// Page index -> candidates in the order the scanners found them.
using CandidateSet = std::map<uint32_t, std::vector<Candidate>>;

// Runs the page scanners over the table leaves at and below page `index` (interior pages lead
// to their children). Returns 0 or the read error that stopped the walk.
int collectCandidates(PageReader& reader, uint32_t index, CandidateSet& candidates);

// The candidates of one table leaf page, in scanner order (freeblock chain, behind the highest
// cell, unallocated gap, stale cell pointers), duplicates at the same offset removed. `n` is the
// table's column count.
void scanLeafPage(PageReader& reader, const uint8_t* page, uint32_t index, uint32_t n,
                  std::vector<Candidate>& out);

// Decodes the candidates in ascending page index with deleted marker 1, then runs the
// additional searches that walk on through free space behind what the scanners found.
void deliverCandidates(PageReader& reader, const CandidateSet& candidates, RowVisitor& visitor);

// Searches the free-list leaf pages that once held rows of the table being read. Returns 0 or
// the read error that ended the search.
int scanFreePages(PageReader& reader, RowVisitor& visitor);

}  // namespace qm
