// Notes of the Notes app from iOS 9 on (NoteStore.sqlite): each note with its title, folder,
// dates and body as plain text, locked notes (title only) and notes in Recently Deleted marked,
// deleted rows included.
#pragma once

#include <string>
#include <vector>

#include "sqlite_reader/note_entry.h"
#include "sqlite_reader/notestore_records.h"
#include "sqlite_reader/read_damage.h"

namespace qm {

// Appends the notes of the store at `path` to `notes`: live notes in reading order, then the
// recovered ones. A recovered note row has lost its key, so its body is the recovered body whose
// first line is its title; a recovered body that no note claims, and whose note no live row is,
// becomes a note of its own, titled by its first line. A body that is no gzip stream or no note
// message is left empty (the note is still listed). `unreadable` (when given) counts them.
// Returns 0 or the open error.
int extractNoteStore(const std::string& path, std::vector<NoteEntry>& notes,
                     DamageList* damage = nullptr, size_t* unreadable = nullptr);

// The body of a note as plain text from its stored ZDATA; `tables` gives the unpacked cells of
// an embedded table by its identifier. Returns 0 or kInvalidInput (no gzip, no note message).
int NoteBodyText(const std::vector<uint8_t>& data, const std::vector<NoteStoreObject>& tables,
                 std::u16string& text);

}  // namespace qm
