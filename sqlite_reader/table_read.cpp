#include "sqlite_reader/table_read.h"

#include "platform/status.h"
#include "sqlite_reader/recovery.h"

namespace qm {

void deliverLeafRows(PageReader& reader, uint32_t leaf, const std::vector<uint32_t>& offsets,
                     uint32_t deleted, RowSource source, RowVisitor& visitor) {
  PageBuffer& buffer = reader.leafPage;
  if (reader.readPage(leaf, buffer) != kOk) return;
  const uint8_t* page = buffer.data();
  const uint32_t usable = reader.usableSize();
  thread_local std::vector<uint32_t> ends;
  cellExtentEnds(offsets, usable, ends);
  for (size_t i = 0; i < offsets.size(); ++i) {
    RowInput in;
    in.bytes = page + offsets[i];
    in.pageSpace = usable - offsets[i];
    in.offset = offsets[i];
    in.extentEnd = ends[i];
    in.mode = RowMode::kCell;
    in.deleted = deleted;
    in.source = source;
    visitor.visit(in);
  }
}

int readTableRows(TableContext& table, RowVisitor& visitor, bool recover) {
  PageReader& reader = table.reader();
  if (!reader.isOpen()) return kInvalidInput;
  PageBuffer first;
  int rc = reader.readPage(0, first);
  if (rc != kOk) return rc;
  int last = kOk;
  // The leaves of every b-tree the schema names for the table, collected once: the table decides
  // what its rows need to be read (the unit of its dates) before the first is delivered.
  std::vector<uint32_t> roots;
  std::vector<LeafMap> trees;
  uint32_t tableRoot = UINT32_MAX;
  std::string sql;
  if (!reader.findTable(table.table(), tableRoot, sql)) tableRoot = UINT32_MAX;
  for (const uint32_t root : reader.findRootPages(table.table())) {
    // The table's own root beyond the end of the file loses every row; an index's loses none.
    if (root == tableRoot && reader.noteBeyond(root)) {
      last = kShortRead;
      continue;
    }
    roots.push_back(root);
    rc = reader.collectLeaves(root, trees.emplace_back());
    if (rc != kOk) last = rc;
  }
  table.prepare(trees);
  TableRecovery recovery(table);
  for (size_t t = 0; t < trees.size(); ++t) {
    const LeafMap& leaves = trees[t];
    size_t cells = 0;
    for (const auto& entry : leaves)
      cells += entry.second.size();
    // Room for what the free space may give back as well, so that the records read live are not
    // moved again: a share of the live count, and a leaf's worth per free page. Room that stays
    // unused is never touched.
    size_t allowance = 0;
    if (recover && !leaves.empty())
      allowance = cells / 4 + cells / leaves.size() * reader.freePages.size();
    visitor.expect(cells + allowance);
    for (const auto& [leaf, offsets] : leaves)
      deliverLeafRows(reader, leaf, offsets, 0, RowSource::kLive, visitor);
    if (!recover) continue;
    CandidateSet candidates;
    rc = recovery.collectCandidates(roots[t], candidates);
    if (rc != kOk) last = rc;
    recovery.deliverCandidates(candidates, visitor);
  }
  if (recover) {
    rc = recovery.scanFreePages(visitor);
    if (rc != kOk) last = rc;
    rc = recovery.scanOldPages(visitor);
    if (rc != kOk) last = rc;
  }
  return last;
}

int readTableRows(PageReader& reader, std::string_view table, RowVisitor& visitor, bool recover) {
  TableContext context(reader, table);
  return readTableRows(context, visitor, recover);
}

}  // namespace qm
