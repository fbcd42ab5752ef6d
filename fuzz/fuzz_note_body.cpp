// The Notes app's note bodies over arbitrary bytes: the gunzip step (with a small limit), then
// the protocol buffer readers of the note and of an embedded table, over the unpacked bytes and
// over the input itself. Whatever they answer, they stay within their buffers, and a note read
// whole gives a plain text.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/status.h"
#include "sqlite_reader/notestore/gunzip.h"
#include "sqlite_reader/notestore/note_document.h"

namespace {

void ReadNote(std::span<const uint8_t> bytes) {
  qm::NoteDocument note;
  if (qm::ParseNoteData(bytes, note) == qm::kOk) {
    const std::u16string text = qm::NotePlainText(
        note, [](std::string_view id, std::string_view) { return std::u16string(id.size(), u'x'); });
    (void)text;
  }
  std::vector<std::vector<std::u16string>> rows;
  if (qm::ParseNoteTable(bytes, rows) == qm::kOk) (void)qm::TableText(rows);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> input(data, size);
  std::vector<uint8_t> unpacked;
  if (qm::Gunzip(input, unpacked, 1u << 20) == qm::kOk) {
    if (unpacked.size() > (1u << 20)) __builtin_trap();
    ReadNote(unpacked);
  } else if (!unpacked.empty()) {
    __builtin_trap();  // a refused stream leaves nothing behind
  }
  ReadNote(input);
  return 0;
}
