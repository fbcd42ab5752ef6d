// The Reminders category: the reminders of the Reminders app's Core Data stores (iOS 13 and
// later, one store per account) and the reminder rows of older phones' calendar database, each
// with its list's name, deleted rows included.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sqlite_reader/read_damage.h"
#include "sqlite_reader/reminder_records.h"

namespace qm {

// Appends the reminders of the Core Data store at `path` (ZREMCDREMINDER rows; lists named from
// the live ZREMCDBASELIST rows, or ZREMCDOBJECT rows in stores without that table) to
// `reminders`, live rows first, then the recovered ones. Returns 0 or the open error.
int extractReminderStore(const std::string& path, std::vector<ReminderEntry>& reminders,
                         DamageList* damage = nullptr);

// Appends the reminders among the CalendarItem rows of the calendar database at `path`, lists
// named from its live Calendar rows. Returns 0 or the open error.
int extractCalendarReminders(const std::string& path, std::vector<ReminderEntry>& reminders,
                             DamageList* damage = nullptr);

// The Core Data stores of the Reminders app among the manifest's entries: the file IDs of
// AppDomainGroup-group.com.apple.reminders Container_v1/Stores/Data-*.sqlite, in manifest
// order (their write-ahead logs and shared-memory files left out).
template <typename Entries>
std::vector<std::string> findReminderStores(const Entries& manifest) {
  static constexpr std::string_view kPrefix =
      "AppDomainGroup-group.com.apple.reminders-Container_v1/Stores/Data-";
  static constexpr std::string_view kSuffix = ".sqlite";
  std::vector<std::string> ids;
  for (const auto& entry : manifest) {
    const std::string_view key = entry.key;
    if (key.size() <= kPrefix.size() + kSuffix.size() || !key.starts_with(kPrefix) ||
        !key.ends_with(kSuffix) || key.find('/', kPrefix.size()) != std::string_view::npos)
      continue;
    ids.push_back(entry.fileID);
  }
  return ids;
}

}  // namespace qm
