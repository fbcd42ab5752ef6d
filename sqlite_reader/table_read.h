// The whole-table read every per-table reader follows: the live rows of each b-tree the schema
// names for the table, then the deleted-row candidates found in that b-tree's free space, then
// the rows of free pages that held the table.
#pragma once

#include <string_view>
#include <vector>

#include "platform/memory_hint.h"
#include "sqlite_reader/page_reader.h"
#include "sqlite_reader/row_decoding.h"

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

// Reads `table` through `visitor`. Without `recover` only live rows are delivered. Returns 0 or
// the last read error met; rows delivered before an error stay delivered.
int readTableRows(PageReader& reader, std::string_view table, RowVisitor& visitor,
                  bool recover = true);

// Delivers the cells of one leaf page in cell-pointer order.
void deliverLeafRows(PageReader& reader, uint32_t leaf, const std::vector<uint32_t>& offsets,
                     uint32_t deleted, RowSource source, RowVisitor& visitor);

template <typename Record>
using RowDecoder = int (*)(PageReader&, const RowInput&, Record&);

// Decodes every row of `table` with `decode` and hands each kept record, with where it was
// found, to `sink(Record&&, RowSource)`.
template <typename Record, typename Sink>
int readTable(PageReader& reader, std::string_view table, RowDecoder<Record> decode, Sink&& sink,
              bool recover = true) {
  struct Visitor : RowVisitor {
    PageReader& reader;
    RowDecoder<Record> decode;
    Sink& sink;
    Visitor(PageReader& r, RowDecoder<Record> d, Sink& s) : reader(r), decode(d), sink(s) {}
    bool visit(const RowInput& row) override {
      Record record;
      if (decode(reader, row, record) != 0) return false;
      sink(std::move(record), row.source);
      return true;
    }
  } visitor(reader, decode, sink);
  return readTableRows(reader, table, visitor, recover);
}

// Same, appending the records to `out`.
template <typename Record>
int readTable(PageReader& reader, std::string_view table, RowDecoder<Record> decode,
              std::vector<Record>& out, bool recover = true) {
  struct Visitor : RowVisitor {
    PageReader& reader;
    RowDecoder<Record> decode;
    std::vector<Record>& out;
    Visitor(PageReader& r, RowDecoder<Record> d, std::vector<Record>& o)
        : reader(r), decode(d), out(o) {}
    bool visit(const RowInput& row) override {
      if (decode(reader, row, out.emplace_back()) == 0) return true;
      out.pop_back();
      return false;
    }
    void expect(size_t rows) override {
      if (out.capacity() >= out.size() + rows) return;
      out.reserve(out.size() + rows);
      PreferLargePages(out.data() + out.size(), (out.capacity() - out.size()) * sizeof(Record));
    }
  } visitor(reader, decode, out);
  return readTableRows(reader, table, visitor, recover);
}

}  // namespace qm
