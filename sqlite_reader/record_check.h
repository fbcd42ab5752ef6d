// What a record of a known table may look like, and the test every record found in free space
// passes before it is decoded: a header of the table's column count, serial types its columns
// can hold, a body that ends inside the free run it was found in, and texts that are sound
// UTF-8. A record that fails is left alone; a garbled one must never reach a decoder.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace qm {

// Serial-type classes a column accepts, as a bit set.
enum : uint8_t {
  kAcceptNull = 1,
  kAcceptInteger = 2,  // serial types 1 to 6, 8 and 9
  kAcceptFloat = 4,    // serial type 7
  kAcceptText = 8,
  kAcceptBlob = 16,
  kAcceptAny = 31,
};

struct TableProfile {
  uint32_t columns = 0;         // serial types in a complete record header
  int32_t rowKeyColumn = -1;    // the INTEGER PRIMARY KEY column: always NULL in the record
  int32_t entityColumn = -1;    // Core Data's Z_ENT: the entity number, one per table
  std::vector<uint8_t> accept;  // per column, from the declared type; kAcceptAny past its end
  // A record whose first serial type was overwritten can be read from column 1 on only when
  // column 0 takes no body bytes (it is the row-key alias).
  bool firstLostReadable() const { return rowKeyColumn == 0 || accept.empty(); }
  uint8_t acceptAt(uint32_t column) const {
    return column < accept.size() ? accept[column] : uint8_t{kAcceptAny};
  }
};

struct TableDeclaration;
class TableContext;
// The profile of the table being read: its record shape as the row decoders see it and the
// column types its CREATE TABLE declares.
TableProfile ProfileOfTable(TableContext& table);

// The column types of a declaration, for records of `columns` serial types.
TableProfile ProfileOfDeclaration(const TableDeclaration& decl, uint32_t columns);

// True when a record of one profile could be read as a record of the other: the same column
// count and, in every column, a kind of value other than NULL that both accept.
bool ProfilesOverlap(const TableProfile& a, const TableProfile& b);

// The extent of one record that passed the test.
struct RecordExtent {
  uint32_t headerBytes = 0;  // serial-type bytes (without the header-size varint)
  uint64_t bodyBytes = 0;
  bool firstLost = false;
  uint64_t total() const { return headerBytes + bodyBytes; }
};

// Tests the record whose first serial type lies at `p`, with `avail` bytes to the end of the
// run it was found in. `columns` serial types (one fewer when the first byte is not 0, which
// marks the first column as overwritten) must fit, suit their columns and give a body that
// ends within `avail`; the texts of the body must be sound. With `allowOverflow`, a record
// longer than `avail` passes its header test and leaves its texts unchecked (its body is
// assembled from overflow pages and tested later).
// With `firstLost`, the first byte is taken as the serial type of column 1 even when it is 0
// (a NULL there and an overwritten column 0 that takes no body bytes).
bool CheckRecord(const TableProfile& profile, const uint8_t* p, uint64_t avail, RecordExtent& out,
                 bool allowOverflow = false, bool firstLost = false);

// Same for a whole record of `size` bytes (header-size varint first) of which `available` are at
// hand: the serial types that fill its header, at least `minColumns` and at most the table's
// count, must suit their columns and give exactly `size` bytes. Texts are checked when the whole
// record is at hand.
bool CheckFullRecord(const TableProfile& profile, const uint8_t* record, uint64_t size,
                     uint64_t available, uint32_t minColumns);

// The value of `column` in a record whose serial types (for columns `firstColumn` on) take
// `headerBytes` bytes from `types`, its body right behind them, `avail` bytes in all from `types`:
// true when it is an integer of serial type 1 to 4, 8 or 9 that lies within them.
bool RecordInteger(const uint8_t* types, uint32_t headerBytes, uint64_t avail, uint32_t firstColumn,
                   uint32_t column, uint64_t& value);

// True when one of the serial types is a text of at least one byte.
bool HasText(const uint8_t* types, uint32_t headerBytes);

// True for well-formed UTF-8 holding neither NUL nor U+FFFD.
bool SoundUtf8(const uint8_t* p, uint64_t n);

// Fingerprint of a record body (its length and first 64 bytes), the same whether the record was
// found whole or with its header damaged.
uint64_t BodyFingerprint(const uint8_t* body, uint64_t bodyBytes, uint64_t availableBytes);

}  // namespace qm
