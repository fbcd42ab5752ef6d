#include "sqlite_reader/extract/notes_extract.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/status.h"
#include "sqlite_reader/extract/open_failure.h"
#include "sqlite_reader/page_reader.h"
#include "sqlite_reader/table_read.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {
namespace {

void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to) {
  size_t at = text.find(from);
  if (at == std::u16string::npos) return;
  std::u16string out;
  out.reserve(text.size());
  size_t done = 0;
  while (at != std::u16string::npos) {
    out.append(text, done, at - done).append(to);
    done = at + from.size();
    at = text.find(from, done);
  }
  out.append(text, done, std::u16string::npos);
  text = std::move(out);
}

}  // namespace

std::u16string NoteHtmlToText(std::u16string text) {
  static constexpr std::u16string_view kReplacements[][2] = {
      {u"&#39;", u"'"}, {u"&quot;", u"\""}, {u"&lt;", u"<"},  {u"&gt;", u">"},  {u"&nbsp;", u" "},
      {u"&amp;", u"&"}, {u"<div>", u"\n"},  {u"</div>", u""}, {u"<br>", u"\n"},
  };
  for (const auto& [from, to] : kReplacements)
    ReplaceAll(text, from, to);
  return text;
}

void JoinNotes(std::vector<NoteEntry>& bodies, std::vector<NoteEntry>& titles) {
  // Title rows by note key, each key's rows in reading order; a row is used once.
  std::unordered_map<uint32_t, std::vector<size_t>> rowsOf;
  for (size_t i = 0; i < titles.size(); ++i)
    rowsOf[titles[i].noteId].push_back(i);
  std::unordered_map<uint32_t, size_t> used;
  std::vector<bool> taken(titles.size(), false);
  for (NoteEntry& note : bodies) {
    const auto rows = rowsOf.find(note.noteId);
    if (rows == rowsOf.end()) continue;
    size_t& next = used[note.noteId];
    if (next == rows->second.size()) continue;
    const size_t row = rows->second[next++];
    taken[row] = true;
    note.title = titles[row].title;
    note.date = titles[row].date;
  }
  for (size_t i = 0; i < titles.size(); ++i) {
    if (taken[i] || titles[i].title.empty()) continue;
    bodies.push_back(std::move(titles[i]));
  }
  titles.clear();
}

void ChooseNoteKeys(const std::vector<NoteEntry>& bodies, std::vector<NoteEntry>& titles) {
  std::unordered_set<uint32_t> integerIds, ownKeys;
  for (const NoteEntry& t : titles) {
    if (t.deleted != 0) continue;
    integerIds.insert(t.noteId);
    if (t.rowId != 0) ownKeys.insert(t.rowId);
  }
  size_t byIntegerId = 0, byOwnKey = 0;
  for (const NoteEntry& b : bodies) {
    if (b.deleted != 0) continue;
    byIntegerId += integerIds.count(b.noteId);
    byOwnKey += ownKeys.count(b.noteId);
  }
  if (byOwnKey <= byIntegerId) return;
  for (NoteEntry& t : titles)
    t.noteId = t.rowId;
}

int extractNotes(const std::string& notesPath, std::vector<NoteEntry>& notes, DamageList* damage) {
  notes.clear();
  PageReader reader;
  const int rc = reader.open(notesPath);
  if (rc != kOk) return OpenFailure(rc);
  // Read errors inside a table are not fatal: the rows decoded before them stay.
  readTable(reader, kNoteBodies, notes);
  std::vector<NoteEntry> titles;
  readTable(reader, kNotes, titles);
  NoteDamage(damage, notesPath, reader.damage);
  ChooseNoteKeys(notes, titles);
  JoinNotes(notes, titles);
  std::erase_if(notes, [](const NoteEntry& n) { return n.body.empty() && n.title.empty(); });
  for (NoteEntry& note : notes) {
    note.title = NoteHtmlToText(std::move(note.title));
    note.body = NoteHtmlToText(std::move(note.body));
  }
  return kOk;
}

}  // namespace qm
