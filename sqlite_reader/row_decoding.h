// What the row decoders share: the bytes handed to them, and a cursor that walks one record's
// columns in cell mode (a live b-tree cell) or candidate mode (a record found in free space).
#pragma once

#include <cstdint>
#include <string>

#include "platform/status.h"
#include "sqlite_reader/stamps.h"
#include "sqlite_reader/varint.h"

namespace qm {

class PageReader;
class TableContext;

enum class RowMode : uint8_t { kCell, kCandidate };

// Where a delivered row was found.
// kOldPage: a version of a page the write-ahead log replaced, or a frame after its last commit.
enum class RowSource : uint8_t {
  kLive,
  kFreeblock,
  kUnallocated,
  kStalePointer,
  kFreePage,
  kOldPage
};

const char* RowSourceName(RowSource source);

struct RowInput {
  const uint8_t* bytes = nullptr;  // the cell, or the first serial type of a candidate
  uint32_t pageSpace = 0;          // bytes from `bytes` to the end of the usable page
  uint32_t offset = 0;             // page offset of `bytes`
  uint32_t extentEnd = 0;          // page offset where the cell's extent ends (cell mode)
  RowMode mode = RowMode::kCell;
  uint32_t deleted = 0;
  RowSource source = RowSource::kLive;
};

// Walks the columns of one record. In cell mode the cell's payload is assembled from its
// overflow pages when it has any; in candidate mode the record has no length, key or header
// size, and its header holds `columns` serial types (one fewer when its first byte is not 0:
// the first column was overwritten). Every value must lie within the record.
class RecordCursor {
 public:
  // Returns 0, or kInvalidInput / a read error when the record cannot be walked.
  int start(PageReader& reader, const RowInput& in, uint32_t columns);

  // Moves to the next column. False at the end of the header, or on a fault (status() != 0).
  bool next() {
    if (status_ != kOk || header_ >= headerEnd_) return false;
    uint64_t type = *header_;
    uint32_t n = 1;
    if (type >= 0x80) {
      n = ReadVarint(header_, static_cast<size_t>(headerEnd_ - header_), type);
      if (n == 0) return fail();
    }
    header_ += n;
    const uint64_t len = SerialTypeSize(type);
    if (len > static_cast<uint64_t>(end_ - body_)) return fail();
    type_ = type;
    value_ = body_;
    size_ = static_cast<uint32_t>(len);
    body_ += len;
    column_ = nextColumn_++;
    ++count_;
    return true;
  }
  // Walks the serial types left without handing out their values, for a decoder that has what it
  // needs: they are counted and their values must fit the record, as with next().
  void skipRest() {
    if (status_ != kOk) return;
    const uint8_t* h = header_;
    uint64_t room = static_cast<uint64_t>(end_ - body_);
    uint32_t count = 0;
    while (h < headerEnd_) {
      uint64_t type = *h;
      uint32_t n = 1;
      if (type >= 0x80) {
        n = ReadVarint(h, static_cast<size_t>(headerEnd_ - h), type);
        if (n == 0) {
          fail();
          return;
        }
      }
      h += n;
      const uint64_t len = SerialTypeSize(type);
      if (len > room) {
        fail();
        return;
      }
      room -= len;
      ++count;
    }
    header_ = h;
    body_ = end_ - room;
    count_ += count;
    nextColumn_ += count;
  }
  int status() const { return status_; }

  uint32_t column() const { return column_; }
  uint64_t type() const { return type_; }
  const uint8_t* value() const { return value_; }
  uint32_t size() const { return size_; }

  uint64_t rowKey() const { return rowKey_; }
  uint32_t headerSize() const { return headerSize_; }  // value of the header-size varint
  uint32_t headerSizeLength() const { return headerSizeLength_; }
  uint32_t serialTypes() const { return count_; }  // serial types walked so far
  bool cellMode() const { return cellMode_; }
  bool liveRow() const { return liveRow_; }

  // Integer columns: serial types 1 to 4 (big-endian, unsigned) and the constants 0 and 1.
  bool intValue(uint32_t& out) const {
    if (type_ >= 1 && type_ <= 4) {
      out = static_cast<uint32_t>(ReadBigEndian(value_, static_cast<uint32_t>(type_)));
      return true;
    }
    if (type_ == 8 || type_ == 9) {
      out = type_ == 9 ? 1 : 0;
      return true;
    }
    return false;
  }
  // A timestamp stored as an 8-byte float, as whole seconds.
  bool floatSeconds(int64_t& out) const;
  // The value as a stored number (dates and durations); Kind::kNone for NULL, texts and blobs.
  Stamp stamp() const;
  // Blobs and texts: the stored bytes; false for other types.
  bool bytes(const uint8_t*& data, uint32_t& size) const {
    if (type_ < 12) return false;
    data = value_;
    size = size_;
    return true;
  }
  // Text columns: an empty text or a UTF-8 text becomes `out`; other types leave it alone.
  // kInvalidInput when the text is not valid UTF-8, holds U+FFFD or holds a NUL: that is what
  // keeps garbage out of recovered rows. A live row's text is never refused, as the database
  // holds the row: it is cut at its first NUL and ill-formed bytes become U+FFFD.
  int text(std::u16string& out) const;

 private:
  int begin(PageReader& reader, const RowInput& in);
  bool fail() {
    status_ = kInvalidInput;
    return false;
  }

  const uint8_t* header_ = nullptr;  // next serial type
  const uint8_t* headerEnd_ = nullptr;
  const uint8_t* body_ = nullptr;  // next value
  const uint8_t* end_ = nullptr;   // end of the record
  const uint8_t* value_ = nullptr;
  uint64_t type_ = 0;
  uint64_t rowKey_ = 0;
  uint32_t size_ = 0;
  uint32_t column_ = 0;
  uint32_t nextColumn_ = 0;
  uint32_t count_ = 0;
  uint32_t headerSize_ = 0;
  uint32_t headerSizeLength_ = 0;
  int status_ = kOk;
  bool cellMode_ = true;
  bool liveRow_ = false;  // a live cell of the b-tree
};

// A table's row decoder: 0 keeps the record, kInvalidInput drops it.
template <typename Record>
using RowDecoder = int (*)(TableContext&, const RowInput&, Record&);

// Converts stored UTF-8 into `out`. kInvalidInput when it is ill-formed or holds U+FFFD or NUL.
int ConvertText(const uint8_t* bytes, uint32_t size, std::u16string& out);

}  // namespace qm
