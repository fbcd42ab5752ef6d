#include "tools/mkbackup/note_proto.h"

#include <stdexcept>

#include <zlib.h>

#include "tools/mkbackup/typedstream.h"

namespace qm::mkbackup {

namespace {

enum WireType : uint32_t { kVarint = 0, kBytes = 2 };

// A protocol buffer message being written.
class Message {
 public:
  void Varint(uint32_t field, uint64_t value) {
    Key(field, kVarint);
    Raw(value);
  }
  void Bytes(uint32_t field, const std::string& bytes) {
    Key(field, kBytes);
    Raw(bytes.size());
    out_.insert(out_.end(), bytes.begin(), bytes.end());
  }
  void Bytes(uint32_t field, const Blob& bytes) {
    Key(field, kBytes);
    Raw(bytes.size());
    out_.insert(out_.end(), bytes.begin(), bytes.end());
  }
  void Nested(uint32_t field, const Message& inner) { Bytes(field, inner.out_); }
  const Blob& bytes() const { return out_; }

 private:
  void Key(uint32_t field, WireType type) { Raw((uint64_t{field} << 3) | type); }
  void Raw(uint64_t v) {
    while (v >= 0x80) {
      out_.push_back(static_cast<uint8_t>(v | 0x80));
      v >>= 7;
    }
    out_.push_back(static_cast<uint8_t>(v));
  }
  Blob out_;
};

Message NoteMessage(const std::string& text, const std::vector<NoteRun>& runs) {
  Message note;
  note.Bytes(2, text);
  for (const NoteRun& r : runs) {
    Message run;
    run.Varint(1, r.length);
    if (r.style >= 0) {
      Message paragraph;
      paragraph.Varint(1, static_cast<uint64_t>(r.style));
      if (r.done >= 0) {
        Message checklist;
        checklist.Bytes(1, std::string(16, '\x5a'));
        checklist.Varint(2, static_cast<uint64_t>(r.done));
        paragraph.Nested(5, checklist);
      }
      run.Nested(2, paragraph);
    }
    if (r.bold) run.Varint(5, 1);
    if (!r.attachmentId.empty()) {
      Message info;
      info.Bytes(1, r.attachmentId);
      info.Bytes(2, r.attachmentUti);
      run.Nested(12, info);
    }
    note.Nested(5, run);
  }
  return note;
}

}  // namespace

Blob NoteProto(const std::string& text, const std::vector<NoteRun>& runs) {
  Message document;
  document.Varint(2, 0);
  document.Nested(3, NoteMessage(text, runs));
  Message store;
  store.Nested(2, document);
  return store.bytes();
}

Blob TableProto(const std::vector<std::vector<std::string>>& rows) {
  Message data;
  // Entry 0, the table: a map of type "com.apple.notes.ICTable" whose key "crColumns" names
  // entry 1, the ordered set of the columns (one attachment, index and UUID, per column).
  Message columnsRef;
  columnsRef.Varint(6, 1);
  Message mapEntry;
  mapEntry.Varint(1, 0);
  mapEntry.Nested(2, columnsRef);
  Message map;
  map.Varint(1, 0);
  map.Nested(3, mapEntry);
  Message root;
  root.Nested(13, map);
  data.Nested(3, root);
  Message array;
  for (size_t c = 0; c < (rows.empty() ? 0 : rows[0].size()); ++c) {
    Message column;
    column.Varint(1, c);
    column.Bytes(2, std::string(16, static_cast<char>('a' + c)));
    array.Nested(2, column);
  }
  Message ordering;
  ordering.Nested(1, array);
  Message orderedSet;
  orderedSet.Nested(1, ordering);
  Message columns;
  columns.Nested(16, orderedSet);
  data.Nested(3, columns);
  // The cells, row by row.
  for (const auto& row : rows) {
    for (const std::string& cell : row) {
      NoteRun run;
      run.length = static_cast<uint32_t>(Utf16Length(cell));
      Message entry;
      entry.Nested(10, NoteMessage(cell, {run}));
      data.Nested(3, entry);
    }
  }
  for (const char* key : {"crColumns", "crRows", "cellColumns"})
    data.Bytes(4, std::string(key));
  data.Bytes(5, std::string("com.apple.notes.ICTable"));
  Message object;
  object.Varint(2, 0);
  object.Nested(3, data);
  Message store;
  store.Nested(2, object);
  return store.bytes();
}

Blob Gzip(const Blob& data) {
  z_stream z{};
  // 15 window bits plus 16: a gzip header and trailer around the deflate stream.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2 failed");
  Blob out(deflateBound(&z, static_cast<uLong>(data.size())) + 32);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
  out.resize(z.total_out);
  return out;
}

}  // namespace qm::mkbackup
