// A note of the Notes app from iOS 9 on, read from its protocol buffer: the text with its
// attribute runs (paragraph styles, checklist marks, attachments), and the embedded tables'
// cells; and the note as plain text, as a person reads it.
//
// Field numbers:
//   note data    2 document { 3 note }
//   note         2 note_text (UTF-8), 5 attribute_run (repeated)
//   attribute    1 length (UTF-16 units), 2 paragraph_style { 1 style_type, 5 checklist
//                { 2 done } }, 12 attachment_info { 1 identifier, 2 type_uti }
//   table data   2 object { 3 data { 3 entry (repeated), 4 key_item, 5 type_item } }
//   entry        10 note (a cell), 13 custom_map { 1 type, 3 map_entry { 1 key, 2 object_id
//                { 6 object_index } } }, 16 ordered_set { 1 ordering { 1 array { 2 attachment } } }
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// Paragraph styles of a note's lines.
enum NoteStyle : int32_t {
  kNoStyle = -1,
  kTitleStyle = 0,
  kDottedList = 100,
  kDashedList = 101,
  kNumberedList = 102,
  kChecklist = 103,
};

struct NoteTextRun {
  uint32_t length = 0;  // UTF-16 units of the text it covers
  int32_t style = kNoStyle;
  int32_t done = -1;  // a checklist item: 1 done, 0 open; -1 none
  std::string attachmentId;
  std::string attachmentUti;
};

struct NoteDocument {
  std::u16string text;
  std::vector<NoteTextRun> runs;
};

// Reads the (unpacked) note data. Returns 0, or kInvalidInput when the bytes are no note
// message (damage anywhere in the fields it walks, or no note text).
int ParseNoteData(std::span<const uint8_t> bytes, NoteDocument& out);

// Reads the (unpacked) mergeable data of an embedded table into its rows of cells: the cells in
// the order stored, as many to a row as the table's column set names. kInvalidInput on damage.
int ParseNoteTable(std::span<const uint8_t> bytes, std::vector<std::vector<std::u16string>>& rows);

// A table as text: one row a line, cells joined by " | ".
std::u16string TableText(const std::vector<std::vector<std::u16string>>& rows);

// The text an attachment stands for (a table's cells); empty to leave it out.
using AttachmentText = std::function<std::u16string(std::string_view id, std::string_view uti)>;

// The note as plain text: checklist lines start "[x] " or "[ ] ", dotted lists "• ", dashed
// lists "- ", numbered lists "1. ", and each attachment's mark (U+FFFC) becomes its text.
std::u16string NotePlainText(const NoteDocument& note, const AttachmentText& attachment = {});

}  // namespace qm
