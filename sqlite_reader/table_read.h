// The whole-table read every per-table reader follows: the live rows of each b-tree the schema
// names for the table, then the deleted-row candidates found in that b-tree's free space, then
// the rows of free pages that held the table.
#pragma once

#include <string_view>
#include <vector>

#include "platform/memory_hint.h"
#include "sqlite_reader/page_reader.h"
#include "sqlite_reader/row_decoding.h"
#include "sqlite_reader/table_context.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {

// Receives the rows of a whole-table read, live ones first.
class RowVisitor {
 public:
  virtual ~RowVisitor() = default;
  // Returns true when the row was kept (decoded into a record).
  virtual bool visit(const RowInput& row) = 0;
  // About `rows` more rows are coming (a hint for reserving room).
  virtual void expect(size_t rows) { (void)rows; }
};

// Reads the table of `table` through `visitor`. Without `recover` only live rows are delivered.
// Returns 0 or the last read error met; rows delivered before an error stay delivered.
int readTableRows(TableContext& table, RowVisitor& visitor, bool recover = true);
// The same for the table named `table`, with a context made for this one read.
int readTableRows(PageReader& reader, std::string_view table, RowVisitor& visitor,
                  bool recover = true);

// Delivers the cells of one leaf page in cell-pointer order.
void deliverLeafRows(PageReader& reader, uint32_t leaf, const std::vector<uint32_t>& offsets,
                     uint32_t deleted, RowSource source, RowVisitor& visitor);

// Decodes every row of the context's table with `decode` and hands each kept record, with where
// it was found, to `sink(Record&&, RowSource)`.
template <typename Record, typename Sink>
int readTable(TableContext& table, RowDecoder<Record> decode, Sink&& sink, bool recover = true) {
  struct Visitor : RowVisitor {
    TableContext& table;
    RowDecoder<Record> decode;
    Sink& sink;
    Visitor(TableContext& t, RowDecoder<Record> d, Sink& s) : table(t), decode(d), sink(s) {}
    bool visit(const RowInput& row) override {
      Record record;
      if (decode(table, row, record) != 0) return false;
      sink(std::move(record), row.source);
      return true;
    }
  } visitor(table, decode, sink);
  return readTableRows(table, visitor, recover);
}

// Same, appending the records to `out`.
template <typename Record>
int readTable(TableContext& table, RowDecoder<Record> decode, std::vector<Record>& out,
              bool recover = true) {
  struct Visitor : RowVisitor {
    TableContext& table;
    RowDecoder<Record> decode;
    std::vector<Record>& out;
    Visitor(TableContext& t, RowDecoder<Record> d, std::vector<Record>& o)
        : table(t), decode(d), out(o) {}
    bool visit(const RowInput& row) override {
      if (decode(table, row, out.emplace_back()) == 0) return true;
      out.pop_back();
      return false;
    }
    void expect(size_t rows) override {
      if (out.capacity() >= out.size() + rows) return;
      out.reserve(out.size() + rows);
      PreferLargePages(out.data() + out.size(), (out.capacity() - out.size()) * sizeof(Record));
    }
  } visitor(table, decode, out);
  return readTableRows(table, visitor, recover);
}

// The table of a descriptor with its decoder, in a context made for this one read.
template <typename Record, typename Out>
int readTable(PageReader& reader, const TableDecoder<Record>& decoder, Out&& out,
              bool recover = true) {
  TableContext table(reader, decoder.table);
  return readTable<Record>(table, decoder.decode, std::forward<Out>(out), recover);
}

// The table named `table`, read with `decode`, in a context made for this one read.
template <typename Record, typename Out>
int readTable(PageReader& reader, std::string_view name, RowDecoder<Record> decode, Out&& out,
              bool recover = true) {
  TableContext table(reader, name);
  return readTable<Record>(table, decode, std::forward<Out>(out), recover);
}

}  // namespace qm
