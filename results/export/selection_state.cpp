#include "results/export/selection_state.h"

#include <algorithm>

namespace qm {
namespace {

uint64_t CountedSize(uint64_t size) {
  return std::max(size, kMinItemSize);
}

template <typename Row, typename Map>
std::vector<Row> LastRows(const Map& conversations) {
  std::vector<Row> rows;
  rows.reserve(conversations.size());
  for (const auto& [key, messages] : conversations) {
    if (messages.empty()) continue;
    Row row = messages.back();
    row.deleted =
        std::any_of(messages.begin(), messages.end(), [](const Row& m) { return m.deleted != 0; })
            ? 1
            : 0;
    rows.push_back(std::move(row));
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row& a, const Row& b) { return a.deleted > b.deleted; });
  return rows;
}

}  // namespace

bool IsSelected(const ItemState& state) {
  return state.group == 0 && state.checked != 0 && state.excluded == 0 && state.kind >= 1 &&
         state.kind <= kItemKindCount;
}

ItemState& SelectionState::Put(const void* key, ItemKind kind, uint64_t size, uint32_t deleted,
                               ItemRecord record) {
  ItemState& state = entries_[key];
  state = ItemState();
  state.kind = static_cast<int32_t>(kind);
  state.size = CountedSize(size);
  state.deleted = deleted != 0 ? 1 : 0;
  state.record = record;
  return state;
}

ItemState& SelectionState::Add(const MediaFile& file, ItemKind kind) {
  return Put(&file, kind, file.size, 0, &file);
}

ItemState& SelectionState::Add(const AttachmentFile& file) {
  return Put(&file, ItemKind::kMessageAttachments, file.size, 0, &file);
}

ItemState& SelectionState::Add(const AppMediaFile& file, ItemKind kind) {
  return Put(&file, kind, file.size, 0, &file);
}

ItemState& SelectionState::AddGroup(const AppMediaList& files, ItemKind kind) {
  std::vector<const void*> members;
  uint64_t size = 0;
  for (const AppMediaFile& f : files) {
    if (entries_.count(&f) == 0) continue;
    members.push_back(&f);
    size += CountedSize(f.size);
  }
  ItemState& state = Put(&files, kind, 0, 0, &files);
  state.group = 1;
  state.size = size;
  state.members = std::move(members);
  return state;
}

ItemState& SelectionState::Add(const SmsMessage& row) {
  return Put(&row, ItemKind::kMessages, 0, row.deleted, &row);
}

ItemState& SelectionState::Add(const ContactEntry& contact) {
  return Put(&contact, ItemKind::kContacts, 0, contact.deleted, &contact);
}

ItemState& SelectionState::Add(const CallEntry& call) {
  return Put(&call, ItemKind::kCallHistory, 0, call.deleted, &call);
}

ItemState& SelectionState::Add(const NoteEntry& note) {
  return Put(&note, ItemKind::kNotes, 0, note.deleted, &note);
}

ItemState& SelectionState::Add(const WaMessage& row) {
  return Put(&row, ItemKind::kWhatsApp, 0, row.deleted, &row);
}

ItemState& SelectionState::Add(const CalendarEvent& event) {
  return Put(&event, ItemKind::kCalendar, 0, event.deleted, &event);
}

ItemState& SelectionState::Add(const SafariBookmark& bookmark) {
  return Put(&bookmark, ItemKind::kSafariBookmarks, 0, bookmark.deleted, &bookmark);
}

ItemState& SelectionState::Add(const ReminderEntry& reminder) {
  return Put(&reminder, ItemKind::kReminders, 0, reminder.deleted, &reminder);
}

ItemState* SelectionState::Find(const void* record) {
  const auto it = entries_.find(record);
  return it == entries_.end() ? nullptr : &it->second;
}

const ItemState* SelectionState::Find(const void* record) const {
  const auto it = entries_.find(record);
  return it == entries_.end() ? nullptr : &it->second;
}

size_t SelectionState::CountSelected() const {
  return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(),
                                           [](const auto& e) { return IsSelected(e.second); }));
}

std::vector<SmsMessage> ConversationRows(const MessagesByChat& messages) {
  return LastRows<SmsMessage>(messages);
}

std::vector<WaMessage> ChatRows(const WhatsAppChats& chats) {
  return LastRows<WaMessage>(chats);
}

SelectFilter SelectFilter::All() {
  SelectFilter filter;
  for (int32_t k = 1; k <= kItemKindCount; ++k)
    filter.kinds.set(static_cast<size_t>(k));
  return filter;
}

void SelectResults(SelectionState& selection, const ScanResults& results,
                   const std::vector<SmsMessage>& conversations,
                   const std::vector<WaMessage>& chats, const SelectFilter& filter) {
  // Files carry no deleted mark: with deletedOnly they stay unticked.
  const auto tick = [&](ItemState& state) {
    const ItemKind kind = static_cast<ItemKind>(state.kind);
    state.checked = filter.Has(kind) && (!filter.deletedOnly || state.deleted != 0) ? 1 : 0;
  };
  for (const MediaFile& f : results.cameraRoll)
    tick(selection.Add(f, ItemKind::kCameraRoll));
  for (const MediaFile& f : results.photoStream)
    tick(selection.Add(f, ItemKind::kPhotoStream));
  const auto addGroups = [&](const AppMediaGroups& groups, ItemKind kind) {
    for (const auto& [app, files] : groups) {
      for (const AppMediaFile& f : files)
        tick(selection.Add(f, kind));
      tick(selection.AddGroup(files, kind));
    }
  };
  addGroups(results.appPhotos, ItemKind::kAppPhotos);
  addGroups(results.appVideos, ItemKind::kAppVideos);
  for (const SmsMessage& row : conversations)
    tick(selection.Add(row));
  for (const AttachmentFile& f : results.messageAttachments)
    tick(selection.Add(f));
  for (const ContactEntry& c : results.contacts)
    tick(selection.Add(c));
  for (const CallEntry& c : results.callHistory)
    tick(selection.Add(c));
  for (const NoteEntry& n : results.notes)
    tick(selection.Add(n));
  for (const WaMessage& row : chats)
    tick(selection.Add(row));
  for (const MediaFile& f : results.whatsAppAttachments)
    tick(selection.Add(f, ItemKind::kWhatsAppAttachments));
  for (const CalendarEvent& e : results.calendar)
    tick(selection.Add(e));
  for (const SafariBookmark& b : results.safariBookmarks)
    tick(selection.Add(b));
  for (const ReminderEntry& r : results.reminders)
    tick(selection.Add(r));
}

}  // namespace qm
