#include "tools/mkbackup/deletion.h"

#include "tools/mkbackup/record_encoding.h"

namespace qm::mkbackup {

namespace {

constexpr uint32_t kPageSize = 4096;
constexpr size_t kMinPiece = 8;

// Index, in rowid order, of the first row of every leaf page of the table.
std::vector<size_t> FirstRowOfEachLeaf(Database& db, const std::string& table) {
  Statement st(db.handle(),
               "SELECT ncell FROM dbstat WHERE name=? AND pagetype='leaf' ORDER BY path");
  st.Bind({table});
  std::vector<size_t> firsts;
  size_t at = 0;
  while (st.Step()) {
    const auto cells = static_cast<size_t>(std::get<int64_t>(st.Column(0)));
    if (cells > 0) firsts.push_back(at);
    at += cells;
  }
  return firsts;
}

}  // namespace

std::set<int64_t> ChooseDeletions(Database& db, const KeyTable& table,
                                  const DeletionPattern& pattern,
                                  const std::vector<int64_t>& overflowCandidates,
                                  const std::set<int64_t>& keep, Rng& rng) {
  std::set<int64_t> chosen;
  const auto& rows = table.rows;
  if (rows.empty()) return chosen;
  auto add = [&](int64_t id) {
    if (!keep.count(id)) chosen.insert(id);
  };
  for (const auto& r : rows) {
    if (rng.Percent(pattern.scatteredPercent)) add(r.rowId);
  }
  for (unsigned i = 0; i < pattern.ranges && rows.size() > pattern.rangeLength; ++i) {
    const size_t start = rng.Below(rows.size() - pattern.rangeLength);
    for (size_t k = 0; k < pattern.rangeLength; ++k)
      add(rows[start + k].rowId);
  }
  if (pattern.firstOfPage > 0) {
    const auto firsts = FirstRowOfEachLeaf(db, table.name);
    for (unsigned i = 0; i < pattern.firstOfPage && !firsts.empty(); ++i) {
      add(rows[firsts[rng.Below(firsts.size())]].rowId);
    }
  }
  for (unsigned i = 0; i < pattern.overflowRows && i < overflowCandidates.size(); ++i) {
    add(overflowCandidates[i]);
  }
  return chosen;
}

void DeleteRows(Database& db, KeyTable& table, const std::set<int64_t>& rowIds,
                const std::string& deleteFrom, const std::string& keyColumn) {
  if (rowIds.empty()) return;
  const auto shape = TableShape(db, table.name);
  std::string cols;
  for (const auto& c : shape)
    cols += (cols.empty() ? "\"" : ", \"") + c.name + "\"";
  Statement read(db.handle(), "SELECT " + cols + " FROM \"" + table.name + "\" WHERE rowid=?");
  Statement del(db.handle(), "DELETE FROM \"" + deleteFrom + "\" WHERE " + keyColumn + "=?");
  for (int64_t id : rowIds) {
    KeyRow* row = table.Find(id);
    if (!row || row->deleted) continue;
    read.Bind({id});
    if (!read.Step()) continue;
    std::vector<Value> values;
    for (int i = 0; i < read.ColumnCount(); ++i)
      values.push_back(read.Column(i));
    read.Reset();
    row->needles = BodyPiecesInFile(EncodeRecord(shape, values), kPageSize, kMinPiece);
    row->deleted = true;
    del.Run({id});
  }
}

}  // namespace qm::mkbackup
