// Deleted-row recovery: records of a table found in the free space of its b-tree pages
// (freeblocks, the unallocated gap, stale cell pointers) and on free-list pages.
//
// Every record found passes the table's record test (record_check.h) and lies wholly inside
// one free run of its page before a decoder sees it; records the same as a live row or as one
// already recovered are delivered once at most. Recovered records carry the deleted marker 1.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sqlite_reader/create_table.h"
#include "sqlite_reader/page_marks.h"
#include "sqlite_reader/page_reader.h"
#include "sqlite_reader/page_scan.h"
#include "sqlite_reader/record_check.h"
#include "sqlite_reader/row_decoding.h"
#include "sqlite_reader/table_context.h"

namespace qm {

class RowVisitor;

// A set of record fingerprints: open addressing, no allocation per entry.
class FingerprintSet {
 public:
  bool contains(uint64_t fp) const;
  // False when it was there already.
  bool insert(uint64_t fp);

 private:
  void grow();
  std::vector<uint64_t> slots_;  // 0 marks an empty slot
  size_t count_ = 0;
};

// One record that passed the tests, ready to be decoded.
struct Candidate {
  uint32_t offset = 0;  // first serial type (record form) or cell start (cell form)
  RowSource source = RowSource::kFreeblock;
  Proposal::Form form = Proposal::Form::kRecord;
  uint32_t runEnd = 0;       // end of the free run it lies in
  uint32_t onPage = 0;       // its bytes on the page, from `offset`
  uint64_t size = 0;         // record bytes (record form) or payload bytes (cell form)
  uint32_t overflow = 0;     // first overflow page number, 0 when the record is all on the page
  uint64_t fingerprint = 0;  // BodyFingerprint of its body
  bool prependNull = false;  // record form read from column 1 on although its first byte is 0
};

// Page index -> records in the order they were found.
struct CandidateSet {
  std::map<uint32_t, std::vector<Candidate>> pages;    // the four page searches
  std::map<uint32_t, std::vector<Candidate>> further;  // the searches that come after them
  size_t count() const;
};

// One-call forms for a single b-tree or the free pages alone (each starts a fresh recovery).
int collectCandidates(TableContext& table, uint32_t index, CandidateSet& candidates);
void deliverCandidates(TableContext& table, const CandidateSet& candidates, RowVisitor& visitor);
int scanFreePages(TableContext& table, RowVisitor& visitor);

// The recovery of one table read. The table's live rows must have been delivered before
// candidates are collected: they teach the record shape the record tests use.
class TableRecovery {
 public:
  explicit TableRecovery(TableContext& table);

  // Runs the page searches over the table leaves at and below page `index` (interior pages lead
  // to their children, in ascending page index). Returns 0 or the read error that stopped the
  // walk; what was found before it stays.
  int collectCandidates(uint32_t index, CandidateSet& out);

  // Decodes the candidates with deleted marker 1: first those of the four searches, page by
  // page in ascending index, then those of the later searches.
  void deliverCandidates(const CandidateSet& candidates, RowVisitor& visitor);

  // Searches the free-list leaf pages that once held rows of the table. Returns 0 or the read
  // error of the last page that could not be read.
  int scanFreePages(RowVisitor& visitor);

  // Searches the old page versions of a database read with its write-ahead log
  // (PageReader::oldPages): their cells and their free space, for the table's rows that the
  // live state does not hold. A version of one of the table's pages is searched; one of another
  // page only when its records have the table's shape, as free pages are. Runs after the live
  // rows of every b-tree of the table. Returns 0 or the last read error.
  int scanOldPages(RowVisitor& visitor);

  // Searches the stale bytes of the free-list trunk pages behind their page-number lists.
  // Returns 0 or the read error of the last trunk that could not be read.
  int scanTrunkPages(RowVisitor& visitor);

  // The candidates of one table leaf `page` (free page: every find is marked as such).
  void scanLeafPage(const uint8_t* page, uint32_t index, bool freePage, CandidateSet& out);

  const TableProfile& profile() const { return profile_; }

 private:
  void refreshProfile();
  int collect(uint32_t index, uint32_t depth, bool freeOnly, CandidateSet& out);
  bool accept(const LeafLayout& leaf, const Proposal& p, Candidate& c) const;
  bool acceptAt(const LeafLayout& leaf, const Proposal& p, Candidate& c) const;
  bool holdsLaterRecord(const LeafLayout& leaf, uint32_t from, uint32_t to) const;
  bool acceptRecord(const uint8_t* page, uint32_t off, uint32_t end, bool firstLost,
                    Candidate& c) const;
  void noteLiveCells(const LeafLayout& leaf);
  void scanInteriorPage(const uint8_t* page, uint32_t index, bool freePage, CandidateSet& out);
  void searchFurther(LeafLayout& leaf, bool freePage, const std::vector<Candidate>& earlier,
                     std::vector<Candidate>& more);
  bool entityMatches(const uint8_t* types, uint32_t headerBytes, uint64_t avail,
                     uint32_t firstColumn) const;
  bool cellEntityMatches(const uint8_t* record, uint32_t local) const;
  void walkDamagedCells(LeafLayout& leaf, uint32_t o, uint32_t end, RowSource source,
                        const std::vector<Candidate>& earlier, std::vector<Candidate>& out);
  bool cellFingerprint(const uint8_t* page, uint32_t offset, uint32_t end, uint64_t& fp,
                       uint64_t& payload, uint32_t& record, uint32_t& local) const;
  bool assemble(const uint8_t* start, uint32_t onPage, uint32_t firstPage, uint64_t size);
  void deliverPage(uint32_t index, const std::vector<Candidate>& list, RowVisitor& visitor);
  void deliverFrom(const uint8_t* page, const std::vector<Candidate>& list, RowVisitor& visitor);
  void deliverFreePageCells(const LeafLayout& leaf, RowVisitor& visitor,
                            RowSource source = RowSource::kFreePage);
  bool firstCellHasColumns(const LeafLayout& leaf) const;
  bool entityTells() const;
  bool freePagesAmbiguous();

  TableContext& table_;
  PageReader& reader_;
  TableProfile profile_;
  // The column whose 36-character identifier every row holds (the freeblock search tests it), or
  // -1.
  int32_t identifierColumn_ = -1;
  FingerprintSet live_;       // fingerprints of the live rows
  FingerprintSet delivered_;  // fingerprints of the records recovered so far
  PageMarks walk_;
  PageMarks free_;               // the free-list leaf pages
  std::vector<bool> treePages_;  // the pages of the table's b-trees walked so far
  bool freeMarked_ = false;
  // The entity number the live rows hold in Z_ENT (Core Data tables), when they all agree.
  uint64_t entity_ = 0;
  bool entityKnown_ = false;
  bool entityMixed_ = false;
  std::vector<PageBuffer> levels_;
  PageBuffer page_;
  std::vector<uint8_t> assembled_;
};

}  // namespace qm
