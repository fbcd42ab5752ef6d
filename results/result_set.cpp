#include "results/result_set.h"

#include <algorithm>

#include "engine/category_table.h"

namespace qm {
namespace {

using SC = ScanCategory;

bool IsAppMedia(ScanCategory c) {
  return c == SC::kAppPhotos || c == SC::kAppVideos;
}

template <typename Record>
void DeletedFirst(std::vector<Record>& records) {
  std::stable_sort(records.begin(), records.end(),
                   [](const Record& a, const Record& b) { return a.deleted > b.deleted; });
}

template <typename Record>
size_t CountDeleted(const std::vector<Record>& records) {
  return static_cast<size_t>(std::count_if(records.begin(), records.end(),
                                           [](const Record& r) { return r.deleted != 0; }));
}

uint64_t Counted(uint64_t bytes) {
  return std::max(bytes, kMinItemSize);
}

// The item kind a category's records are recovered as.
ItemKind KindOf(ScanCategory c) {
  return static_cast<ItemKind>(InfoOf(c).itemKind);
}

}  // namespace

void ResultSet::Clear() {
  results_.Clear();
  conversations_.clear();
  chats_.clear();
  appPhotoGroups_.clear();
  appVideoGroups_.clear();
  for (Ticks& t : ticks_)
    t = Ticks();
  published_.reset();
}

void ResultSet::Publish(ScanCategory category) {
  Ticks& t = ticks_[Slot(category)];
  switch (category) {
    case SC::kMessages:
      conversations_ = ConversationRows(results_.messages);
      t.deleted = CountDeleted(conversations_);
      break;
    case SC::kWhatsApp:
      chats_ = ChatRows(results_.whatsApp);
      t.deleted = CountDeleted(chats_);
      break;
    case SC::kContacts:
      DeletedFirst(results_.contacts);
      t.deleted = CountDeleted(results_.contacts);
      break;
    case SC::kCallHistory: {
      // Newest first by the date text, then deleted first: each group keeps its dates falling.
      auto& calls = results_.callHistory;
      std::stable_sort(calls.begin(), calls.end(),
                       [](const CallEntry& a, const CallEntry& b) { return a.date > b.date; });
      DeletedFirst(calls);
      t.deleted = CountDeleted(calls);
      break;
    }
    case SC::kNotes:
      DeletedFirst(results_.notes);
      t.deleted = CountDeleted(results_.notes);
      break;
    case SC::kCalendar: {
      // By start, then deleted first: each group keeps its dates rising.
      auto& events = results_.calendar;
      std::stable_sort(
          events.begin(), events.end(),
          [](const CalendarEvent& a, const CalendarEvent& b) { return a.start < b.start; });
      DeletedFirst(events);
      t.deleted = CountDeleted(events);
      break;
    }
    case SC::kReminder:
      // By due date, then deleted first: each group keeps its dates rising.
      std::stable_sort(
          results_.reminders.begin(), results_.reminders.end(),
          [](const ReminderEntry& a, const ReminderEntry& b) { return a.due < b.due; });
      DeletedFirst(results_.reminders);
      t.deleted = CountDeleted(results_.reminders);
      break;
    case SC::kSafariBookmark:
      // Folder by folder, deleted first; each folder keeps the phone's order.
      std::stable_sort(
          results_.safariBookmarks.begin(), results_.safariBookmarks.end(),
          [](const SafariBookmark& a, const SafariBookmark& b) { return a.folder < b.folder; });
      DeletedFirst(results_.safariBookmarks);
      t.deleted = CountDeleted(results_.safariBookmarks);
      break;
    case SC::kAppPhotos:
      BuildGroups(category, results_.appPhotos);
      break;
    case SC::kAppVideos:
      BuildGroups(category, results_.appVideos);
      break;
    default:
      break;  // files keep the order the scan found them in
  }
  published_.set(Slot(category));
  const size_t n = Count(category);
  t.on.assign(n, 1);
  t.on.shrink_to_fit();
  t.ticked = n;
  t.tickedBytes = 0;
  for (size_t i = 0; i < n; ++i)
    t.tickedBytes += ItemBytes(category, i);
  if (IsAppMedia(category)) {
    for (AppGroup& g : category == SC::kAppPhotos ? appPhotoGroups_ : appVideoGroups_)
      g.ticked = g.files->size();
  }
}

void ResultSet::BuildGroups(ScanCategory category, const AppMediaGroups& groups) {
  std::vector<AppGroup>& out = category == SC::kAppPhotos ? appPhotoGroups_ : appVideoGroups_;
  out.clear();
  size_t first = 0;
  for (const auto& [app, files] : groups) {
    if (files.empty()) continue;
    out.push_back(AppGroup{&app, &files, first, 0});
    first += files.size();
  }
}

bool ResultSet::Published(ScanCategory category) const {
  return published_.test(Slot(category));
}

size_t ResultSet::Count(ScanCategory category) const {
  if (!Published(category)) return 0;
  switch (category) {
    case SC::kCameraRoll:
      return results_.cameraRoll.size();
    case SC::kPhotoStream:
      return results_.photoStream.size();
    case SC::kAppPhotos:
    case SC::kAppVideos: {
      const std::vector<AppGroup>& groups = Groups(category);
      return groups.empty() ? 0 : groups.back().first + groups.back().files->size();
    }
    case SC::kMessages:
      return conversations_.size();
    case SC::kMessageAttachments:
      return results_.messageAttachments.size();
    case SC::kContacts:
      return results_.contacts.size();
    case SC::kCallHistory:
      return results_.callHistory.size();
    case SC::kNotes:
      return results_.notes.size();
    case SC::kWhatsApp:
      return chats_.size();
    case SC::kWhatsAppAttachments:
      return results_.whatsAppAttachments.size();
    case SC::kCalendar:
      return results_.calendar.size();
    case SC::kSafariBookmark:
      return results_.safariBookmarks.size();
    case SC::kReminder:
      return results_.reminders.size();
    default:
      return 0;
  }
}

size_t ResultSet::DeletedCount(ScanCategory category) const {
  return Published(category) ? ticks_[Slot(category)].deleted : 0;
}

bool ResultSet::IsDeleted(ScanCategory category, size_t i) const {
  switch (category) {
    case SC::kMessages:
      return conversations_[i].deleted != 0;
    case SC::kContacts:
      return results_.contacts[i].deleted != 0;
    case SC::kCallHistory:
      return results_.callHistory[i].deleted != 0;
    case SC::kNotes:
      return results_.notes[i].deleted != 0;
    case SC::kWhatsApp:
      return chats_[i].deleted != 0;
    case SC::kCalendar:
      return results_.calendar[i].deleted != 0;
    case SC::kSafariBookmark:
      return results_.safariBookmarks[i].deleted != 0;
    case SC::kReminder:
      return results_.reminders[i].deleted != 0;
    default:
      return false;  // files carry no deleted mark
  }
}

uint64_t ResultSet::ItemBytes(ScanCategory category, size_t i) const {
  switch (category) {
    case SC::kCameraRoll:
      return Counted(results_.cameraRoll[i].size);
    case SC::kPhotoStream:
      return Counted(results_.photoStream[i].size);
    case SC::kAppPhotos:
    case SC::kAppVideos:
      return Counted(AppFile(category, i).size);
    case SC::kMessageAttachments:
      return Counted(results_.messageAttachments[i].size);
    case SC::kWhatsAppAttachments:
      return Counted(results_.whatsAppAttachments[i].size);
    default:
      return kMinItemSize;
  }
}

const std::vector<AppGroup>& ResultSet::Groups(ScanCategory category) const {
  static const std::vector<AppGroup> kNone;
  if (category == SC::kAppPhotos) return appPhotoGroups_;
  if (category == SC::kAppVideos) return appVideoGroups_;
  return kNone;
}

size_t ResultSet::GroupOf(ScanCategory category, size_t index) const {
  const std::vector<AppGroup>& groups = Groups(category);
  const auto after = std::upper_bound(groups.begin(), groups.end(), index,
                                      [](size_t i, const AppGroup& g) { return i < g.first; });
  return static_cast<size_t>(after - groups.begin()) - 1;
}

const AppMediaFile& ResultSet::AppFile(ScanCategory category, size_t index) const {
  const AppGroup& g = Groups(category)[GroupOf(category, index)];
  return (*g.files)[index - g.first];
}

bool ResultSet::Ticked(ScanCategory category, size_t index) const {
  const Ticks& t = ticks_[Slot(category)];
  return index < t.on.size() && t.on[index] != 0;
}

void ResultSet::Flip(ScanCategory category, size_t index, bool on) {
  Ticks& t = ticks_[Slot(category)];
  if (index >= t.on.size() || (t.on[index] != 0) == on) return;
  t.on[index] = on ? 1 : 0;
  const uint64_t bytes = ItemBytes(category, index);
  if (on) {
    ++t.ticked;
    t.tickedBytes += bytes;
  } else {
    --t.ticked;
    t.tickedBytes -= bytes;
  }
  if (IsAppMedia(category)) {
    auto& groups = category == SC::kAppPhotos ? appPhotoGroups_ : appVideoGroups_;
    AppGroup& g = groups[GroupOf(category, index)];
    g.ticked = on ? g.ticked + 1 : g.ticked - 1;
  }
}

void ResultSet::SetTicked(ScanCategory category, size_t index, bool on) {
  Flip(category, index, on);
}

void ResultSet::SetRangeTicked(ScanCategory category, size_t first, size_t count, bool on) {
  for (size_t i = first; i < first + count; ++i)
    Flip(category, i, on);
}

void ResultSet::SetAllTicked(ScanCategory category, bool on) {
  SetRangeTicked(category, 0, ticks_[Slot(category)].on.size(), on);
}

size_t ResultSet::TickedCount(ScanCategory category) const {
  return ticks_[Slot(category)].ticked;
}

TickState ResultSet::StateOf(ScanCategory category) const {
  const Ticks& t = ticks_[Slot(category)];
  if (t.ticked == t.on.size()) return TickState::kAll;
  return t.ticked == 0 ? TickState::kNone : TickState::kSome;
}

TickState ResultSet::GroupState(ScanCategory category, size_t group) const {
  const AppGroup& g = Groups(category)[group];
  // A folder whose every file is ticked shows ticked, also when it holds none.
  if (g.ticked == g.files->size()) return TickState::kAll;
  return g.ticked == 0 ? TickState::kNone : TickState::kSome;
}

size_t ResultSet::TickedTotal() const {
  size_t n = 0;
  for (const Ticks& t : ticks_)
    n += t.ticked;
  return n;
}

uint64_t ResultSet::TickedBytesTotal() const {
  uint64_t n = 0;
  for (const Ticks& t : ticks_)
    n += t.tickedBytes;
  return n;
}

void ResultSet::FillSelection(SelectionState& selection) const {
  for (size_t slot = 0; slot < kScanCategoryCount; ++slot) {
    const auto category = static_cast<ScanCategory>(slot);
    if (!Published(category)) continue;
    const ItemKind kind = KindOf(category);
    const std::vector<uint8_t>& on = ticks_[slot].on;
    for (size_t i = 0; i < on.size(); ++i) {
      if (on[i] == 0) continue;
      switch (category) {
        case SC::kCameraRoll:
          selection.Add(results_.cameraRoll[i], kind);
          break;
        case SC::kPhotoStream:
          selection.Add(results_.photoStream[i], kind);
          break;
        case SC::kWhatsAppAttachments:
          selection.Add(results_.whatsAppAttachments[i], kind);
          break;
        case SC::kAppPhotos:
        case SC::kAppVideos:
          selection.Add(AppFile(category, i), kind);
          break;
        case SC::kMessageAttachments:
          selection.Add(results_.messageAttachments[i]);
          break;
        case SC::kMessages:
          selection.Add(conversations_[i]);
          break;
        case SC::kContacts:
          selection.Add(results_.contacts[i]);
          break;
        case SC::kCallHistory:
          selection.Add(results_.callHistory[i]);
          break;
        case SC::kNotes:
          selection.Add(results_.notes[i]);
          break;
        case SC::kWhatsApp:
          selection.Add(chats_[i]);
          break;
        case SC::kCalendar:
          selection.Add(results_.calendar[i]);
          break;
        case SC::kSafariBookmark:
          selection.Add(results_.safariBookmarks[i]);
          break;
        case SC::kReminder:
          selection.Add(results_.reminders[i]);
          break;
        default:
          break;
      }
    }
  }
}

}  // namespace qm
