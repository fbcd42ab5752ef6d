#include "sqlite_reader/notestore/note_document.h"

#include <algorithm>

#include "platform/status.h"
#include "platform/utf.h"
#include "sqlite_reader/notestore/proto_reader.h"

namespace qm {
namespace {

using Bytes = std::span<const uint8_t>;

// Walks every field of `bytes`; false when the message is damaged.
template <typename Visit>
bool EachField(Bytes bytes, Visit&& visit) {
  ProtoReader r(bytes);
  while (r.next()) {
    if (!visit(r)) return false;
  }
  return !r.failed();
}

bool ParseParagraph(Bytes bytes, NoteTextRun& run) {
  return EachField(bytes, [&](const ProtoReader& f) {
    if (f.field() == 1 && f.type() == ProtoReader::kVarint)
      run.style = static_cast<int32_t>(f.number());
    if (f.field() == 5 && f.type() == ProtoReader::kBytes) {
      return EachField(f.bytes(), [&](const ProtoReader& c) {
        if (c.field() == 2 && c.type() == ProtoReader::kVarint) run.done = c.number() != 0;
        return true;
      });
    }
    return true;
  });
}

bool ParseAttachment(Bytes bytes, NoteTextRun& run) {
  return EachField(bytes, [&](const ProtoReader& f) {
    if (f.type() != ProtoReader::kBytes) return true;
    if (f.field() == 1) run.attachmentId = f.text();
    if (f.field() == 2) run.attachmentUti = f.text();
    return true;
  });
}

bool ParseRun(Bytes bytes, NoteTextRun& run) {
  return EachField(bytes, [&](const ProtoReader& f) {
    if (f.field() == 1 && f.type() == ProtoReader::kVarint) {
      run.length = static_cast<uint32_t>(std::min<uint64_t>(f.number(), UINT32_MAX));
    } else if (f.field() == 2 && f.type() == ProtoReader::kBytes) {
      return ParseParagraph(f.bytes(), run);
    } else if (f.field() == 12 && f.type() == ProtoReader::kBytes) {
      return ParseAttachment(f.bytes(), run);
    }
    return true;
  });
}

// A note message (field 2 its text, 5 its runs).
bool ParseNote(Bytes bytes, NoteDocument& out, bool& hasText) {
  return EachField(bytes, [&](const ProtoReader& f) {
    if (f.type() != ProtoReader::kBytes) return true;
    if (f.field() == 2) {
      out.text = Utf8ToUtf16(f.text());
      hasText = true;
    } else if (f.field() == 5) {
      return ParseRun(f.bytes(), out.runs.emplace_back());
    }
    return true;
  });
}

// A checked walk to the bytes field `field`: false when `bytes` is damaged or lacks it.
bool Descend(Bytes& bytes, uint32_t field) {
  bool found = false;
  ProtoReader r(bytes);
  while (r.next()) {
    if (r.field() == field && r.type() == ProtoReader::kBytes && !found) {
      bytes = r.bytes();
      found = true;
    }
  }
  return found && !r.failed();
}

// The number of columns named by the table map's "crColumns" ordered set; 0 when none.
size_t ColumnCount(const std::vector<Bytes>& entries, const std::vector<std::string_view>& keys) {
  for (Bytes entry : entries) {
    Bytes map = entry;
    if (!Descend(map, 13)) continue;
    size_t columns = 0;
    EachField(map, [&](const ProtoReader& f) {
      if (f.field() != 3 || f.type() != ProtoReader::kBytes) return true;
      uint64_t key = UINT64_MAX, object = UINT64_MAX;
      EachField(f.bytes(), [&](const ProtoReader& e) {
        if (e.field() == 1 && e.type() == ProtoReader::kVarint) key = e.number();
        if (e.field() == 2 && e.type() == ProtoReader::kBytes) {
          EachField(e.bytes(), [&](const ProtoReader& id) {
            if (id.field() == 6 && id.type() == ProtoReader::kVarint) object = id.number();
            return true;
          });
        }
        return true;
      });
      if (key >= keys.size() || keys[key] != "crColumns" || object >= entries.size()) return true;
      Bytes array = entries[object];
      if (!Descend(array, 16) || !Descend(array, 1) || !Descend(array, 1)) return true;
      EachField(array, [&](const ProtoReader& a) {
        columns += a.field() == 2 && a.type() == ProtoReader::kBytes;
        return true;
      });
      return true;
    });
    if (columns != 0) return columns;
  }
  return 0;
}

void AppendPrefix(std::u16string& out, const NoteTextRun* run, int& number) {
  const int32_t style = run != nullptr ? run->style : kNoStyle;
  if (style != kNumberedList) number = 0;
  switch (style) {
    case kChecklist:
      out += run->done == 1 ? u"[x] " : u"[ ] ";
      break;
    case kDottedList:
      out += u"\u2022 ";
      break;
    case kDashedList:
      out += u"- ";
      break;
    case kNumberedList: {
      const std::string n = std::to_string(++number) + ". ";
      out.append(n.begin(), n.end());
      break;
    }
    default:
      break;
  }
}

}  // namespace

int ParseNoteData(std::span<const uint8_t> bytes, NoteDocument& out) {
  out = {};
  Bytes note = bytes;
  bool hasText = false;
  if (!Descend(note, 2) || !Descend(note, 3) || !ParseNote(note, out, hasText) || !hasText) {
    out = {};
    return kInvalidInput;
  }
  return kOk;
}

int ParseNoteTable(std::span<const uint8_t> bytes, std::vector<std::vector<std::u16string>>& rows) {
  rows.clear();
  Bytes data = bytes;
  if (!Descend(data, 2) || !Descend(data, 3)) return kInvalidInput;
  std::vector<Bytes> entries;
  std::vector<std::string_view> keys;
  const bool whole = EachField(data, [&](const ProtoReader& f) {
    if (f.type() != ProtoReader::kBytes) return true;
    if (f.field() == 3) entries.push_back(f.bytes());
    if (f.field() == 4) keys.push_back(f.text());
    return true;
  });
  if (!whole) return kInvalidInput;
  std::vector<std::u16string> cells;
  for (Bytes entry : entries) {
    bool found = false;
    const Bytes note = FindBytes(entry, 10, &found);
    if (!found) continue;
    NoteDocument cell;
    bool hasText = false;
    if (!ParseNote(note, cell, hasText)) return kInvalidInput;
    cells.push_back(std::move(cell.text));
  }
  const size_t columns = std::max<size_t>(1, ColumnCount(entries, keys));
  for (size_t i = 0; i < cells.size(); i += columns) {
    const size_t end = std::min(cells.size(), i + columns);
    rows.emplace_back(std::make_move_iterator(cells.begin() + static_cast<ptrdiff_t>(i)),
                      std::make_move_iterator(cells.begin() + static_cast<ptrdiff_t>(end)));
  }
  return kOk;
}

std::u16string TableText(const std::vector<std::vector<std::u16string>>& rows) {
  std::u16string out;
  for (size_t r = 0; r < rows.size(); ++r) {
    if (r != 0) out += u'\n';
    for (size_t c = 0; c < rows[r].size(); ++c) {
      if (c != 0) out += u" | ";
      out += rows[r][c];
    }
  }
  return out;
}

std::u16string NotePlainText(const NoteDocument& note, const AttachmentText& attachment) {
  const std::u16string& text = note.text;
  // The run that covers each unit of the text; runs beyond the text are cut off.
  std::vector<const NoteTextRun*> runOf(text.size(), nullptr);
  size_t at = 0;
  for (const NoteTextRun& run : note.runs) {
    const size_t end = std::min<size_t>(text.size(), at + run.length);
    std::fill(runOf.begin() + static_cast<ptrdiff_t>(at),
              runOf.begin() + static_cast<ptrdiff_t>(end), &run);
    at = end;
  }
  std::u16string out;
  out.reserve(text.size());
  int number = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i == 0 || text[i - 1] == u'\n') AppendPrefix(out, runOf[i], number);
    if (text[i] != u'\uFFFC') {
      out += text[i];
      continue;
    }
    const NoteTextRun* run = runOf[i];
    if (run != nullptr && !run->attachmentId.empty() && attachment)
      out += attachment(run->attachmentId, run->attachmentUti);
  }
  return out;
}

}  // namespace qm
