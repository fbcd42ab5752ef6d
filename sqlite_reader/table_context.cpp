#include "sqlite_reader/table_context.h"

#include <algorithm>

#include "platform/status.h"
#include "sqlite_reader/page_reader.h"
#include "sqlite_reader/row_decoding.h"

namespace qm {

TableContext::TableContext(PageReader& reader, std::string_view table)
    : reader_(reader), table_(table), descriptor_(FindTableDescriptor(table)) {}

TableContext::TableContext(PageReader& reader, const TableDescriptor& descriptor)
    : reader_(reader), table_(descriptor.name), descriptor_(&descriptor) {}

const TableDeclaration* TableContext::declaration() {
  if (!declarationRead_) {
    declarationRead_ = true;
    uint32_t root;
    std::string sql;
    declared_ = reader_.findTable(table_, root, sql) && ParseCreateTable(sql, declaration_) &&
                !declaration_.withoutRowid;
  }
  return declared_ ? &declaration_ : nullptr;
}

const ColumnMap& TableContext::columns(const TableDescriptor& descriptor) {
  if (mapped_ != &descriptor) {
    map_ = classicOnly_ ? ColumnMap::Classic(descriptor) : ColumnMap::Of(descriptor, declaration());
    mapped_ = &descriptor;
  }
  return map_;
}

uint32_t TableContext::columnCount() {
  if (descriptor_ == nullptr) return 0;
  if (liveColumns_ != 0) return liveColumns_;
  if (!classicOnly_) {
    if (const TableDeclaration* d = declaration()) return static_cast<uint32_t>(d->columns);
  }
  return descriptor_->classicColumns;
}

void TableContext::learnShape(const RowInput& in, const RecordCursor& cursor) {
  if (in.mode != RowMode::kCell || in.deleted != 0 || cursor.status() != kOk) return;
  liveColumns_ = std::max(liveColumns_, cursor.serialTypes());
}

void TableContext::prepare() {
  if (prepared_) return;
  prepared_ = true;
  if (descriptor_ != nullptr && descriptor_->dateVoteRole >= 0) voteOnDates();
}

void TableContext::voteOnDates() {
  const int32_t column =
      columns(*descriptor_).columnOf(static_cast<uint8_t>(descriptor_->dateVoteRole));
  if (column < 0) return;
  DateUnitVote vote;
  PageBuffer page;
  std::vector<uint32_t> offsets;
  for (const uint32_t root : reader_.findRootPages(table_)) {
    LeafMap leaves;
    reader_.collectLeaves(root, leaves);
    for (const auto& [leaf, cells] : leaves) {
      if (reader_.readPage(leaf, page) != kOk) continue;
      for (const uint32_t offset : cells) {
        RowInput in;
        in.bytes = page.data() + offset;
        in.pageSpace = reader_.usableSize() - offset;
        in.offset = offset;
        RecordCursor cursor;
        if (cursor.start(reader_, in, 0) != kOk) continue;
        while (cursor.next()) {
          if (cursor.column() != static_cast<uint32_t>(column)) continue;
          vote.add(cursor.stamp());
          break;
        }
      }
    }
  }
  dateUnit_ = vote.unit();
}

}  // namespace qm
