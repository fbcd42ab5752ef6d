// One note of the notes database (`ZNOTE` title rows joined with `ZNOTEBODY` body rows).
#pragma once

#include <cstdint>
#include <string>

namespace qm {

struct NoteEntry {
  uint32_t deleted = 0;
  uint32_t noteId = 0;  // ZNOTE column 11, ZNOTEBODY column 3
  std::u16string date;  // ZNOTE column 13, seconds since 1970
  std::u16string title;
  std::u16string body;
};

}  // namespace qm
