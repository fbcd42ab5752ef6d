#ifndef QM_TOOLS_MKBACKUP_TEXTS_H_
#define QM_TOOLS_MKBACKUP_TEXTS_H_

#include <string>
#include <vector>

#include "tools/mkbackup/rng.h"

namespace qm::mkbackup {

// Everyday chat lines, some with letters and signs outside ASCII.
const std::vector<std::string>& ChatLines();
// A text long enough to spill onto overflow pages (well above one 4096-byte page).
std::string LongText(Rng& rng, size_t minBytes);

struct NoteText {
  std::string title;
  std::string html;  // the body as the notes app stores it
};
NoteText MakeNote(Rng& rng, int index);

// The longest start of UTF-8 `text` that holds at most `maxBytes` bytes and ends on a whole
// character, as a phone cuts texts.
std::string Utf8Prefix(const std::string& text, size_t maxBytes);
// The first character of UTF-8 `text`, whole.
std::string FirstCharacter(const std::string& text);

}  // namespace qm::mkbackup

#endif  // QM_TOOLS_MKBACKUP_TEXTS_H_
