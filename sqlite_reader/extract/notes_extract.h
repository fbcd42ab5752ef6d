// The Notes category: the notes of the notes database as plain text, each body row joined with
// its title row, deleted rows included.
#pragma once

#include <string>
#include <vector>

#include "sqlite_reader/note_entry.h"
#include "sqlite_reader/read_damage.h"

namespace qm {

// Replaces `notes` with the notes of the database: first one per `ZNOTEBODY` row (in reading
// order) with the title and date of the first `ZNOTE` row of the same note key, then the
// remaining `ZNOTE` rows that have a title; bodies and titles as plain text; notes with neither
// are dropped. Not sorted. Returns 0 or the open error.
int extractNotes(const std::string& notesPath, std::vector<NoteEntry>& notes,
                 DamageList* damage = nullptr);

// The join above over decoded rows: `bodies` become the notes, `titles` are consumed.
void JoinNotes(std::vector<NoteEntry>& bodies, std::vector<NoteEntry>& titles);

// Which key of a title row the bodies name: Core Data joins a body's ZOWNER with its note's own
// key (Z_PK), the classic layout with ZINTEGERID. The live rows vote: when more live bodies name
// a title's own key than a title's ZINTEGERID, the titles take their own key as note key.
void ChooseNoteKeys(const std::vector<NoteEntry>& bodies, std::vector<NoteEntry>& titles);

// A note text from its HTML: the entities &#39; &quot; &lt; &gt; &nbsp; and &amp; (last, so
// nothing is replaced twice), then <div> and <br> become line feeds and </div> goes.
std::u16string NoteHtmlToText(std::u16string text);

}  // namespace qm
