// One note of the Notes category: from the legacy notes database (`ZNOTE` title rows joined with
// `ZNOTEBODY` body rows), or from the Notes app's store of iOS 9 and later (NoteStore.sqlite).
#pragma once

#include <cstdint>
#include <string>

namespace qm {

struct NoteEntry {
  uint32_t deleted = 0;
  uint32_t noteId = 0;  // ZNOTE ZINTEGERID (column 11), ZNOTEBODY ZOWNER (column 3); a store
                        // note's own key (Z_PK)
  std::u16string date;  // ZNOTE ZMODIFICATIONDATE (column 13), seconds since 1970 (2001 where
                        // it is declared TIMESTAMP); a store note's ZMODIFICATIONDATE1
  std::u16string title;
  std::u16string body;
  uint32_t rowId = 0;  // a ZNOTE row's own key (Z_PK); 0 for recovered rows and bodies
  // Filled for notes of the store only: its creation date, its folder's name, whether it is
  // locked (its body is encrypted and stays empty) and whether it lies in Recently Deleted.
  std::u16string created;
  std::u16string folder;
  uint32_t locked = 0;
  uint32_t recentlyDeleted = 0;
};

}  // namespace qm
