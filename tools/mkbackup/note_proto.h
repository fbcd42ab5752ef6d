// The bytes the Notes app of iOS 9 and later keeps for a note: its text as a protocol buffer
// (ZICNOTEDATA.ZDATA, gzip-compressed), and the mergeable data of an embedded table
// (ZMERGEABLEDATA1 of the table's attachment row, gzip-compressed too).
//
// Field numbers, as public forensic write-ups of NoteStore.sqlite describe them:
//   note data    2 document { 2 version, 3 note }
//   note         2 note_text (UTF-8), 5 attribute_run (repeated)
//   attribute    1 length (UTF-16 units), 2 paragraph_style, 5 font_weight,
//                12 attachment_info { 1 identifier, 2 type_uti }
//   paragraph    1 style_type (0 title, 1 heading, 100 dotted, 101 dashed, 102 numbered,
//                103 checklist), 5 checklist { 1 uuid, 2 done }
//   mergeable    2 object { 2 version, 3 data { 3 entry (repeated), 4 key_item, 5 type_item } }
//   entry        10 note (a table cell's text, as above), 13 custom_map { 1 type (a type_item),
//                3 map_entry { 1 key (a key_item), 2 object_id { 6 object_index } } },
//                16 ordered_set { 1 ordering { 1 array { 2 attachment { 1 index, 2 uuid } } } }
#ifndef QM_TOOLS_MKBACKUP_NOTE_PROTO_H_
#define QM_TOOLS_MKBACKUP_NOTE_PROTO_H_

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkbackup/sqlite_db.h"

namespace qm::mkbackup {

// One attribute run of a note's text.
struct NoteRun {
  uint32_t length = 0;  // UTF-16 units
  int32_t style = -1;   // paragraph style_type; -1: none
  int32_t done = -1;    // checklist item: 0 open, 1 done; -1: not a checklist
  bool bold = false;
  std::string attachmentId;   // an attachment's identifier (the run covers its U+FFFC)
  std::string attachmentUti;  // its type, com.apple.notes.table for a table
};

// The note's protocol buffer, uncompressed.
Blob NoteProto(const std::string& text, const std::vector<NoteRun>& runs);

// The mergeable data of a table, uncompressed: the table's map, whose "crColumns" names the
// ordered set of its columns, then one note entry per cell, row by row. (A phone orders rows and
// cells through further ordered sets and dictionaries; this writes the cells in reading order.)
Blob TableProto(const std::vector<std::vector<std::string>>& rows);

// A gzip stream (RFC 1952) of `data`, as the Notes app stores it.
Blob Gzip(const Blob& data);

}  // namespace qm::mkbackup

#endif  // QM_TOOLS_MKBACKUP_NOTE_PROTO_H_
