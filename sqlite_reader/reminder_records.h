// Records of the reminders: rows of the Reminders app's own Core Data stores (iOS 13 and later)
// and, on older phones, the reminder rows of the calendar database.
#pragma once

#include <cstdint>
#include <string>

namespace qm {

struct ReminderEntry {
  uint32_t deleted = 0;    // recovered from free space, or marked for deletion by the phone
  uint32_t rowId = 0;      // its row's key; 0 for recovered rows
  uint32_t completed = 0;  // 1 when ticked off
  uint32_t listKey = 0;    // the key of its list's row
  std::u16string title;
  std::u16string due;            // date text; empty without a due date
  std::u16string completedDate;  // date text; empty while not completed
  std::u16string notes;
  std::u16string list;  // its list's name
};

}  // namespace qm
