#ifndef QM_TOOLS_MKBACKUP_DELETION_H_
#define QM_TOOLS_MKBACKUP_DELETION_H_

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tools/mkbackup/answer_key.h"
#include "tools/mkbackup/rng.h"
#include "tools/mkbackup/sqlite_db.h"

namespace qm::mkbackup {

// How a phone leaves deleted rows in a table: single rows here and there, whole runs (a
// conversation cleared: its pages empty out and go to the free list), the first row of some
// leaf pages, and long rows whose overflow pages are freed with them.
struct DeletionPattern {
  unsigned scatteredPercent = 0;
  unsigned ranges = 0;
  unsigned rangeLength = 0;
  unsigned firstOfPage = 0;
  unsigned overflowRows = 0;
};

// Picks rows of a recorded (rowid-ordered) table to delete. Rows in `keep` stay.
// `overflowCandidates` are rows known to spill onto overflow pages.
std::set<int64_t> ChooseDeletions(Database& db, const KeyTable& table,
                                  const DeletionPattern& pattern,
                                  const std::vector<int64_t>& overflowCandidates,
                                  const std::set<int64_t>& keep, Rng& rng);

// Deletes the rows from `deleteFrom` (the table itself, or the full-text table that owns a
// content table) one statement per row, after taking each row's record pieces from
// `table.name` so the key can tell later whether they survived. Rows are marked deleted in
// the key. Must run inside a transaction for speed.
void DeleteRows(Database& db, KeyTable& table, const std::set<int64_t>& rowIds,
                const std::string& deleteFrom, const std::string& keyColumn = "rowid");

}  // namespace qm::mkbackup

#endif  // QM_TOOLS_MKBACKUP_DELETION_H_
