// The reminders the generator writes, the same in every layout: the Reminders app's own stores
// (iOS 13 on) and the calendar database's reminder rows (before). Their fields for the key.
#ifndef QM_TOOLS_MKBACKUP_REMINDER_IDEAS_H_
#define QM_TOOLS_MKBACKUP_REMINDER_IDEAS_H_

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/mkbackup/rng.h"

namespace qm::mkbackup {

struct MadeReminder {
  std::string title;
  std::string notes;          // empty: none
  double created = 0;         // seconds since 2001
  std::optional<double> due;  // whole seconds since 2001
  bool completed = false;
  std::optional<double> completedAt;  // whole seconds since 2001, with `completed`
};

// The `index`th reminder, dated around `now` (seconds since 2001).
MadeReminder MakeReminder(int index, double now, Rng& rng);

// title, notes (empty for none), due_unix and completed_unix (whole seconds since 1970, null
// for none), completed, list.
nlohmann::json ReminderFields(const MadeReminder& r, const std::string& list);

}  // namespace qm::mkbackup

#endif  // QM_TOOLS_MKBACKUP_REMINDER_IDEAS_H_
