#include "tools/mkbackup/reminder_ideas.h"

#include <iterator>

#include "tools/mkbackup/generator.h"

namespace qm::mkbackup {
namespace {

struct Idea {
  const char* title;
  const char* notes;
};

const Idea kIdeas[] = {
    {"Call the plumber", "Kitchen sink \u2013 ask for Herr Wei\u00df"},
    {"Buy milk & eggs", ""},
    {"Renew passport <urgent>", "Photos: 35\u00d745 mm\nForm \"A-12\""},
    {"Pay rent", ""},
    {"Book dentist \U0001F9B7", "Dr. M\u00fcller"},
    {"Return library books", "Due at the front desk"},
    {"Water the plants", ""},
};

}  // namespace

MadeReminder MakeReminder(int index, double now, Rng& rng) {
  const Idea& idea = kIdeas[static_cast<size_t>(index) % std::size(kIdeas)];
  MadeReminder r;
  r.title = idea.title;
  if (index >= static_cast<int>(std::size(kIdeas))) r.title += " " + std::to_string(index);
  r.notes = idea.notes;
  r.created = now - static_cast<double>(rng.Between(20, 300) * 86400);
  // Two of three have a due date on a whole minute; every third is done an hour after it was due.
  if (index % 3 != 2) {
    const int64_t due = static_cast<int64_t>(r.created) + rng.Between(1, 60) * 86400;
    r.due = static_cast<double>(due - due % 60);
  }
  if (index % 3 == 1) {
    r.completed = true;
    r.completedAt = *r.due + 3600.0;
  }
  return r;
}

nlohmann::json ReminderFields(const MadeReminder& r, const std::string& list) {
  const auto unix = [](const std::optional<double>& d) {
    return d ? nlohmann::json(static_cast<int64_t>(*d) + kSeconds1970To2001) : nlohmann::json();
  };
  return {{"title", r.title},         {"notes", r.notes},
          {"due_unix", unix(r.due)},  {"completed_unix", unix(r.completedAt)},
          {"completed", r.completed}, {"list", list}};
}

}  // namespace qm::mkbackup
