// The state of one table read, kept apart from the page reader: which table is read, the
// descriptor and column map its decoder uses, what the table's live rows taught (the record
// shape, the highest row key) and the unit of its dates. A decoder changes only what it is handed
// here; the reader itself reads pages and knows no table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sqlite_reader/column_map.h"
#include "sqlite_reader/create_table.h"
#include "sqlite_reader/page_reader.h"
#include "sqlite_reader/stamps.h"
#include "sqlite_reader/table_descriptor.h"

namespace qm {

class RecordCursor;
struct RowInput;

class TableContext {
 public:
  // Reads the table named `table`, with its descriptor when one is known by that name.
  TableContext(PageReader& reader, std::string_view table);
  // Reads the table of `descriptor`.
  TableContext(PageReader& reader, const TableDescriptor& descriptor);
  TableContext(const TableContext&) = delete;
  TableContext& operator=(const TableContext&) = delete;

  PageReader& reader() const { return reader_; }
  const std::string& table() const { return table_; }
  const TableDescriptor* descriptor() const { return descriptor_; }

  // The table's CREATE TABLE, parsed; nullptr when the schema has none that parses.
  const TableDeclaration* declaration();

  // Where the columns of `descriptor` lie in this table's records.
  const ColumnMap& columns(const TableDescriptor& descriptor);

  // Serial types in a complete record of the table: the most a live row showed; before any, the
  // declared column count; without a declaration that of the classic layout. 0 for a table no
  // descriptor knows: its records are not searched for in free space.
  uint32_t columnCount();

  // Decides what must be known before the first row is decoded: the unit of the table's dates,
  // by a vote of its live rows, the cells of `trees` (the leaves of each b-tree of the table, as
  // the whole-table read collected them). Run by the whole-table read; idempotent.
  void prepare(const std::vector<LeafMap>& trees);
  // The same, collecting the leaves itself.
  void prepare();
  DateUnit dateUnit() const { return dateUnit_; }

  // A row read as a cell: its key counts toward the highest row key.
  void noteRowKey(uint64_t key) {
    if (key > maxRowKey_) maxRowKey_ = key;
  }
  uint64_t maxRowKey() const { return maxRowKey_; }
  // Sets it back (a row recovered with a key says nothing about the live rows).
  void restoreMaxRowKey(uint64_t key) { maxRowKey_ = key; }

  // A live row walked to its end teaches the record shape.
  void learnShape(const RowInput& in, const RecordCursor& cursor);

  // Test hook: read the columns at their classic positions whatever the schema declares.
  void useClassicPositions() { classicOnly_ = true, mapped_ = nullptr; }

 private:
  void voteOnDates(const std::vector<LeafMap>& trees);

  PageReader& reader_;
  std::string table_;
  const TableDescriptor* descriptor_ = nullptr;
  bool declarationRead_ = false;
  bool declared_ = false;
  TableDeclaration declaration_;
  const TableDescriptor* mapped_ = nullptr;  // the descriptor `map_` was made for
  ColumnMap map_ = ColumnMap::Classic(TableDescriptor{});
  bool classicOnly_ = false;
  uint32_t liveColumns_ = 0;
  uint64_t maxRowKey_ = 0;
  bool prepared_ = false;
  DateUnit dateUnit_ = DateUnit::kSeconds;
};

}  // namespace qm
