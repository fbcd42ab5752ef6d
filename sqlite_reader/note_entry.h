// One note of the notes database (`ZNOTE` title rows joined with `ZNOTEBODY` body rows).
#pragma once

#include <cstdint>
#include <string>

namespace qm {

struct NoteEntry {
  uint32_t deleted = 0;
  uint32_t noteId = 0;  // ZNOTE ZINTEGERID (column 11), ZNOTEBODY ZOWNER (column 3)
  std::u16string date;  // ZNOTE ZMODIFICATIONDATE (column 13), seconds since 1970 (2001 where
                        // it is declared TIMESTAMP)
  std::u16string title;
  std::u16string body;
  uint32_t rowId = 0;  // a ZNOTE row's own key (Z_PK); 0 for recovered rows and bodies
};

}  // namespace qm
