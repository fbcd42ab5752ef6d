#ifndef QM_TOOLS_MKBACKUP_RECORD_ENCODING_H_
#define QM_TOOLS_MKBACKUP_RECORD_ENCODING_H_

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkbackup/sqlite_db.h"

namespace qm::mkbackup {

// What the library does to a value of a column before it writes the record: the column's
// affinity (from its declared type) and whether the column is the row-id alias, which the
// record holds as NULL.
struct ColumnShape {
  std::string name;
  bool realAffinity = false;
  bool rowIdAlias = false;
};

// The columns of a table in declaration order, read with PRAGMA table_info.
std::vector<ColumnShape> TableShape(Database& db, const std::string& table);

// The record of one row as SQLite 3 writes it: header (size varint and serial types) and body.
struct RecordImage {
  Blob header;
  Blob body;
};

// Encodes the values as read back from the table (their storage classes), applying the
// on-disk rules: 0 and 1 as constant serial types (file format 4), integers in the smallest
// width, REAL-affinity values without a fraction stored as integers, the row-id alias as NULL.
RecordImage EncodeRecord(const std::vector<ColumnShape>& shape, const std::vector<Value>& values);

// The pieces of the record body as they lie in the file: the part on the leaf page and each
// overflow page's share, for a table leaf on a page of `pageSize` usable bytes. Pieces shorter
// than `minPiece` bytes are left out, since such short runs are not distinctive.
std::vector<Blob> BodyPiecesInFile(const RecordImage& record, uint32_t pageSize, size_t minPiece);

}  // namespace qm::mkbackup

#endif  // QM_TOOLS_MKBACKUP_RECORD_ENCODING_H_
