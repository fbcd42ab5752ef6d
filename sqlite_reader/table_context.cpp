#include "sqlite_reader/table_context.h"

#include <algorithm>

#include "platform/status.h"
#include "sqlite_reader/btree_page.h"
#include "sqlite_reader/page_reader.h"
#include "sqlite_reader/record_values.h"
#include "sqlite_reader/row_decoding.h"
#include "sqlite_reader/varint.h"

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

void TableContext::prepare(const std::vector<LeafMap>& trees) {
  if (prepared_) return;
  prepared_ = true;
  if (descriptor_ != nullptr && descriptor_->dateVoteRole >= 0) voteOnDates(trees);
}

void TableContext::prepare() {
  if (prepared_ || descriptor_ == nullptr || descriptor_->dateVoteRole < 0) {
    prepared_ = true;
    return;
  }
  std::vector<LeafMap> trees;
  for (const uint32_t root : reader_.findRootPages(table_))
    reader_.collectLeaves(root, trees.emplace_back());
  prepare(trees);
}

namespace {

// The stamp in column `column` of the table leaf cell at `offset`, read from the part of the
// record the page holds; Kind::kNone when the cell is damaged or the value lies on an overflow
// page (the vote does without those rows rather than read their chains).
Stamp CellStamp(const uint8_t* page, uint32_t offset, uint32_t usable, uint32_t column) {
  uint64_t payload, key, headerSize;
  if (offset >= usable) return {};
  const uint32_t a = ReadVarint(page + offset, usable - offset, payload);
  const uint32_t b = a == 0 ? 0 : ReadVarint(page + offset + a, usable - offset - a, key);
  if (b == 0) return {};
  const uint32_t record = offset + a + b;
  const uint64_t local = std::min<uint64_t>(LocalPayload(payload, usable), usable - record);
  const uint8_t* p = page + record;
  const uint32_t h = ReadVarint(p, local, headerSize);
  if (h == 0 || headerSize > local) return {};
  uint64_t at = headerSize;
  for (uint64_t pos = h, c = 0; pos < headerSize; ++c) {
    uint64_t type;
    const uint32_t n = ReadVarint(p + pos, headerSize - pos, type);
    if (n == 0) return {};
    pos += n;
    const uint64_t size = SerialTypeSize(type);
    if (c == column) {
      if (at + size > local) return {};
      RawValue v{type, p + at, static_cast<uint32_t>(size)};
      Stamp s;
      if (type == 7 || type > 9 || type == 0) return s;
      s.kind = Stamp::Kind::kInteger;
      s.serialType = static_cast<uint8_t>(type);
      s.integer =
          type <= 4 ? static_cast<int64_t>(ReadBigEndian(v.data, v.size)) : SignedInteger(v);
      return s;
    }
    at += size;
    if (at > local) return {};
  }
  return {};
}

}  // namespace

void TableContext::voteOnDates(const std::vector<LeafMap>& trees) {
  const int32_t column =
      columns(*descriptor_).columnOf(static_cast<uint8_t>(descriptor_->dateVoteRole));
  if (column < 0) return;
  DateUnitVote vote;
  PageBuffer page;
  uint64_t left = 0;  // rows not yet counted: the most votes still to come
  for (const LeafMap& leaves : trees) {
    for (const auto& entry : leaves)
      left += entry.second.size();
  }
  for (const LeafMap& leaves : trees) {
    for (const auto& [leaf, cells] : leaves) {
      // Once the rows left cannot change the outcome, it is the table's.
      if (vote.decided(left)) break;
      if (reader_.readPage(leaf, page) != kOk) continue;
      for (const uint32_t offset : cells)
        vote.add(
            CellStamp(page.data(), offset, reader_.usableSize(), static_cast<uint32_t>(column)));
      left -= cells.size();
    }
  }
  dateUnit_ = vote.unit();
}

}  // namespace qm
