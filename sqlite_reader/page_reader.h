// PageReader: one open SQLite 3 database file, read page by page without the SQLite library, so
// that the bytes the library hides (free space, free pages) can be searched as well.
//
// Page numbers are one-based in the file and zero-based (index = number - 1) inside the reader.
// Pages are read one at a time into buffers the caller owns (no page cache); every page, cell and
// overflow chain is checked against the file, and every walk stops at a page it has already
// visited.
//
// A database in write-ahead-log mode is read as it was last committed: the log's committed
// frames are laid over the main file page by page (wal_log.h), so every reader of pages sees
// the newest version. The versions they replace, and the frames after the last commit, are kept
// apart as old page versions for the deleted-row search.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sqlite_reader/btree_page.h"
#include "sqlite_reader/create_table.h"
#include "sqlite_reader/db_text.h"
#include "sqlite_reader/file_bytes.h"
#include "sqlite_reader/page_marks.h"
#include "sqlite_reader/read_damage.h"
#include "sqlite_reader/wal_log.h"

namespace qm {

// The bytes of one page; reused from read to read.
using PageBuffer = std::vector<uint8_t>;

// Leaf page index -> that leaf's cell offsets in cell-pointer order.
using LeafMap = std::map<uint32_t, std::vector<uint32_t>>;

// The payload of one table leaf cell, assembled from its overflow chain when it has one. `bytes`
// points into the page or into the reader's row buffer (valid until the next assembly).
struct CellPayload {
  const uint8_t* bytes = nullptr;
  uint32_t size = 0;
  int64_t rowKey = 0;
};

class PageReader {
 public:
  PageReader();
  ~PageReader();
  PageReader(const PageReader&) = delete;
  PageReader& operator=(const PageReader&) = delete;

  // Opens a file (closing any previous one), with its write-ahead log: the companion recorded
  // for `path` (platform/companion_files.h), else a regular file `path`-wal beside it. Returns
  // 0, an errno value when it cannot be read, kInvalidInput when it is not an SQLite 3
  // database, or kShortRead when it ends within its first 512 bytes and its log holds no page 1.
  int open(const std::string& path);
  // Same, with the log at `walPath` (none when empty).
  int open(const std::string& path, const std::string& walPath);
  // Same as open, over file images held in memory (no log when `wal` is empty).
  int openImage(std::string image, std::string wal = {});
  void close();
  bool isOpen() const { return isOpen_; }

  // The write-ahead log read with the file (empty when there is none or it is not sound).
  const WalLog& wal() const { return wal_; }

  // A version of a page that the database as last committed no longer holds: the main file's
  // page that a log frame replaces, a committed frame a later frame replaces, or a frame after
  // the last commit.
  struct OldPage {
    uint32_t index = 0;   // zero-based page index it was written for
    uint64_t offset = 0;  // where its bytes lie in the main file or the log
    bool inLog = false;
  };
  const std::vector<OldPage>& oldPages() const { return oldPages_; }
  int readOldPage(const OldPage& old, PageBuffer& buffer) const;

  // Reads the page with zero-based `index` into `buffer`. Returns 0, kShortRead when the page
  // lies beyond the end of the file, an errno value when the read fails, or kInvalidInput when
  // the reader is closed.
  int readPage(uint32_t index, PageBuffer& buffer) const;

  // Records of the schema table's rows, in row-key order (damaged cells left out); read from the
  // file on the first call after an open.
  const std::vector<std::string>& schemaRecords();

  // Every rowid table of the schema whose CREATE TABLE parses, with its name as stored (schema
  // rows of type "table" in UTF-8 databases only); parsed on the first call after an open.
  struct DeclaredTable {
    std::string name;
    TableDeclaration declaration;
  };
  const std::vector<DeclaredTable>& declaredTables();

  // Root pages of every schema row whose type, name or table-name column equals `table`
  // exactly, in ascending page index (a table's indexes are included; their pages hold no rows).
  std::set<uint32_t> findRootPages(std::string_view table);

  // Root page index of the table named `table` (type "table"); false when there is none. `sql`
  // receives its CREATE statement in UTF-8.
  bool findTable(std::string_view table, uint32_t& root, std::string& sql);

  // Leaf pages below the table page `index` with their cell offsets. Returns 0 or the error that
  // stopped the walk (the leaves found before it stay in `leaves`). Children beyond the end of
  // the file are counted in `damage`; `index` itself beyond it gives kShortRead.
  int collectLeaves(uint32_t index, LeafMap& leaves);

  // Leaf pages below `index` in row-key order (the b-tree's own order).
  int collectLeavesInKeyOrder(uint32_t index, std::vector<uint32_t>& leaves);

  // Payload of the table leaf cell at `offset` of `page` (a usable page's bytes). Returns 0,
  // kInvalidInput when the cell is damaged, or a read error of its overflow chain.
  int cellPayload(const uint8_t* page, uint32_t offset, CellPayload& out);

  // Appends the overflow chain starting at one-based page `first` to `rowBuffer` until it holds
  // `total` bytes; pages for which `allowed` answers false end it. Returns 0 or an error.
  int appendOverflow(uint32_t first, uint64_t total, const PageMarks* allowed);

  // A live row of the table being read is lost: its overflow chain ended early (`chain`: the last
  // appendOverflow failed) or it is longer than the file can hold. Counted in `damage`.
  void noteCutRow(bool chain);
  // Counts a b-tree page `index` of the table being read as damage when it lies beyond the end
  // of the file; true when it does.
  bool noteBeyond(uint32_t index);

  uint32_t pageCount() const { return pageCount_; }
  uint32_t usableSize() const { return usableSize_; }
  TextEncoding textEncoding() const { return textEncoding_; }

  // Page size from the file header (65536 where the file stores 1).
  uint32_t pageSize = 0;
  // Zero-based indices of the free-list leaf pages, in free-list order.
  std::vector<uint32_t> freePages;
  // The free-list trunk pages, in free-list order: each keeps, behind its list of leaf page
  // numbers, the stale bytes of the page it was before.
  struct FreeTrunk {
    uint32_t index = 0;    // zero-based page index
    uint32_t listEnd = 0;  // end of its leaf page numbers, stale ones behind the count included
  };
  std::vector<FreeTrunk> freeTrunks;
  // What the reads since the open could not reach.
  ReadDamage damage;

  // Working buffers: rows assembled from overflow pages, and the leaf page whose rows are being
  // delivered.
  std::vector<uint8_t> rowBuffer;
  PageBuffer leafPage;

 private:
  int finishOpen();
  int readHeader(uint8_t* header);
  void listOldPages();
  void readFreeList();
  void readSchema();
  // Counts what the schema walk lost, once: a table looked for is not among the rows it read.
  void noteSchemaLoss();
  int collect(uint32_t index, uint32_t depth, LeafMap& leaves);
  int collectKeyOrder(uint32_t index, uint32_t depth, std::vector<uint32_t>& leaves);

  FileBytes main_;
  FileBytes walBytes_;
  WalLog wal_;
  std::vector<OldPage> oldPages_;
  std::vector<PageBuffer> levelPages_;  // one buffer per b-tree level of a walk
  PageBuffer overflowPage_;
  uint32_t lastBeyond_ = 0;  // the page beyond the end the last overflow chain named, or 0
  bool isOpen_ = false;
  uint32_t pageCount_ = 0;
  uint32_t usableSize_ = 0;
  TextEncoding textEncoding_ = TextEncoding::kUtf8;
  PageMarks walkMarks_;
  PageMarks overflowMarks_;
  std::vector<std::string> schema_;
  bool schemaRead_ = false;
  ReadDamage schemaDamage_;  // what the schema walk lost, not yet counted in `damage`
  std::vector<DeclaredTable> declared_;
  bool declaredRead_ = false;
};

}  // namespace qm
