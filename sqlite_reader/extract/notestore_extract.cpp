#include "sqlite_reader/extract/notestore_extract.h"

#include <unordered_map>
#include <unordered_set>

#include "platform/status.h"
#include "platform/utf.h"
#include "sqlite_reader/extract/open_failure.h"
#include "sqlite_reader/notestore/gunzip.h"
#include "sqlite_reader/notestore/note_document.h"
#include "sqlite_reader/page_reader.h"
#include "sqlite_reader/table_read.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {
namespace {

constexpr uint32_t kRecentlyDeletedFolder = 1;

struct Folder {
  std::u16string name;
  uint32_t type = 0;
};

std::u16string FirstLine(const std::u16string& text) {
  return text.substr(0, text.find(u'\n'));
}

// The text of an embedded table, from the first table row of that identifier that unpacks.
std::u16string TableOf(const std::vector<NoteStoreObject>& tables, std::string_view id) {
  const std::u16string wanted = Utf8ToUtf16(id);
  for (const NoteStoreObject& t : tables) {
    if (t.identifier != wanted) continue;
    std::vector<uint8_t> unpacked;
    std::vector<std::vector<std::u16string>> rows;
    if (Gunzip(t.mergeable, unpacked) != kOk || ParseNoteTable(unpacked, rows) != kOk) continue;
    return TableText(rows);
  }
  return {};
}

// A body read once: its text, or why it has none.
struct Body {
  const NoteStoreData* row = nullptr;
  std::u16string text;
  bool readable = false;
  bool used = false;
};

}  // namespace

int NoteBodyText(const std::vector<uint8_t>& data, const std::vector<NoteStoreObject>& tables,
                 std::u16string& text) {
  text.clear();
  std::vector<uint8_t> unpacked;
  NoteDocument note;
  if (Gunzip(data, unpacked) != kOk || ParseNoteData(unpacked, note) != kOk) return kInvalidInput;
  text = NotePlainText(note, [&tables](std::string_view id, std::string_view uti) {
    return uti == "com.apple.notes.table" ? TableOf(tables, id) : std::u16string();
  });
  return kOk;
}

int extractNoteStore(const std::string& path, std::vector<NoteEntry>& notes, DamageList* damage,
                     size_t* unreadable) {
  PageReader reader;
  const int rc = reader.open(path);
  if (rc != kOk) return OpenFailure(rc);
  // Read errors inside a table are not fatal: the rows decoded before them stay.
  std::vector<NoteStoreObject> objects;
  std::vector<NoteStoreData> datas;
  readTable(reader, kNoteStoreObjects, objects);
  readTable(reader, kNoteStoreDatas, datas);
  NoteDamage(damage, path, reader.damage);

  std::unordered_map<uint32_t, Folder> folders;
  std::vector<NoteStoreObject> tables;
  std::unordered_set<uint32_t> liveNotes;
  for (NoteStoreObject& o : objects) {
    if (o.IsFolder() && o.deleted == 0)
      folders.emplace(o.rowId, Folder{o.folderTitle, o.folderType});
    if (!o.mergeable.empty()) tables.push_back(o);
    if (o.IsNote() && o.deleted == 0) liveNotes.insert(o.rowId);
  }
  // Live bodies by their own key; recovered ones by the note they name, or by their first line.
  std::vector<Body> bodies(datas.size());
  std::unordered_map<uint32_t, size_t> liveBody;
  for (size_t i = 0; i < datas.size(); ++i) {
    Body& b = bodies[i];
    b.row = &datas[i];
    if (b.row->deleted == 0) liveBody.emplace(b.row->rowId, i);
    if (!b.row->encrypted) b.readable = NoteBodyText(b.row->data, tables, b.text) == kOk;
    if (!b.row->encrypted && !b.readable && unreadable != nullptr) ++*unreadable;
  }
  const auto claim = [](Body& b, NoteEntry& note) {
    b.used = true;
    if (b.readable) note.body = b.text;
  };
  for (const NoteStoreObject& o : objects) {
    if (!o.IsNote()) continue;
    NoteEntry& note = notes.emplace_back();
    note.deleted = o.deleted;
    note.noteId = o.rowId;
    note.rowId = o.rowId;
    note.title = o.title;
    note.date = o.modified;
    note.created = o.created;
    note.locked = o.locked != 0;
    if (const auto f = folders.find(o.folderKey); f != folders.end()) {
      note.folder = f->second.name;
      note.recentlyDeleted = f->second.type == kRecentlyDeletedFolder;
    }
    note.recentlyDeleted |= o.markedForDeletion != 0;
    if (note.locked) continue;  // its body is cipher text
    if (o.deleted == 0) {
      if (const auto b = liveBody.find(o.noteDataKey); b != liveBody.end())
        claim(bodies[b->second], note);
      continue;
    }
    for (Body& b : bodies) {
      if (b.used || b.row->deleted == 0 || !b.readable || FirstLine(b.text) != o.title) continue;
      claim(b, note);
      break;
    }
  }
  // Recovered bodies no note claimed, whose note is gone too (a live note's old body is not a
  // note of its own).
  for (Body& b : bodies) {
    if (b.used || b.row->deleted == 0 || !b.readable || b.text.empty() ||
        liveNotes.count(b.row->noteKey) != 0)
      continue;
    NoteEntry& note = notes.emplace_back();
    note.deleted = 1;
    note.title = FirstLine(b.text);
    note.body = b.text;
  }
  return kOk;
}

}  // namespace qm
