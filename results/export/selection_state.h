// The selection of a result set: one entry per record (and per application folder of App Photos
// and App Videos), keyed by the record's address, saying whether the record is chosen for
// recovery and which kind of item it is. The result list fills it as it shows records; a
// recover run reads it. The records themselves stay in the scan's containers, which must
// outlive the entries that point at them.
#pragma once

#include <bitset>
#include <cstdint>
#include <map>
#include <variant>
#include <vector>

#include "engine/category_containers.h"
#include "engine/media_records.h"
#include "engine/scan_results.h"

namespace qm {

// The kinds of item a recover run writes; the numbers are those the result list stores.
enum class ItemKind : int32_t {
  kCameraRoll = 1,
  kPhotoStream = 2,
  kAppPhotos = 3,
  kAppVideos = 4,
  kMessages = 5,  // one conversation
  kMessageAttachments = 6,
  kContacts = 7,
  kCallHistory = 8,
  kNotes = 9,
  kWhatsApp = 10,  // one chat
  kWhatsAppAttachments = 11,
  kCalendar = 12,         // one event
  kSafariBookmarks = 13,  // one bookmark
  kReminders = 14,        // one reminder
};
inline constexpr int32_t kItemKindCount = 14;

// Smallest size an item is counted with in the selection's statistics.
inline constexpr uint64_t kMinItemSize = 1024;

// The record an entry stands for. A conversation (chat) entry points at its row: a copy of the
// conversation's last message, carrying the conversation's key (`handleId`, `sessionId`).
using ItemRecord =
    std::variant<std::monostate, const MediaFile*, const AttachmentFile*, const AppMediaFile*,
                 const AppMediaList*, const SmsMessage*, const ContactEntry*, const CallEntry*,
                 const NoteEntry*, const WaMessage*, const CalendarEvent*, const SafariBookmark*,
                 const ReminderEntry*>;

struct ItemState {
  int32_t group = 0;     // non-zero for an application folder
  int32_t checked = 1;   // non-zero: chosen for recovery
  int32_t deleted = 0;   // copy of the record's deleted marker
  int32_t excluded = 0;  // non-zero: never exported
  int32_t kind = 0;      // an ItemKind number
  uint64_t size = kMinItemSize;
  std::vector<const void*> members;  // of an application folder: its files' entries
  ItemRecord record;
};

class SelectionState {
 public:
  using Map = std::map<const void*, ItemState>;

  // Each Add makes (or remakes) the checked entry of one record and returns it.
  ItemState& Add(const MediaFile& file, ItemKind kind);     // Camera Roll, Photo Stream, WhatsApp
                                                            // Attachments
  ItemState& Add(const AttachmentFile& file);               // Message Attachments
  ItemState& Add(const AppMediaFile& file, ItemKind kind);  // App Photos, App Videos
  // An application folder; its members are the entries of `files` added so far.
  ItemState& AddGroup(const AppMediaList& files, ItemKind kind);
  ItemState& Add(const SmsMessage& conversationRow);
  ItemState& Add(const ContactEntry& contact);
  ItemState& Add(const CallEntry& call);
  ItemState& Add(const NoteEntry& note);
  ItemState& Add(const WaMessage& chatRow);
  ItemState& Add(const CalendarEvent& event);
  ItemState& Add(const SafariBookmark& bookmark);
  ItemState& Add(const ReminderEntry& reminder);

  ItemState* Find(const void* record);
  const ItemState* Find(const void* record) const;
  const Map& entries() const { return entries_; }
  Map& entries() { return entries_; }
  void Clear() { entries_.clear(); }

  // Entries a recover run writes: checked, not excluded, not a folder, of a known kind.
  size_t CountSelected() const;

 private:
  ItemState& Put(const void* key, ItemKind kind, uint64_t size, uint32_t deleted,
                 ItemRecord record);
  Map entries_;
};

// True when a run writes `state`: checked, not excluded, not a folder, of a known kind.
bool IsSelected(const ItemState& state);

// The one-row-per-conversation list of the result list: for each conversation, in key order, a
// copy of its last message whose deleted marker is 1 when any message of the conversation is
// deleted; then deleted rows first, each group keeping key order. Empty conversations give no
// row.
std::vector<SmsMessage> ConversationRows(const MessagesByChat& messages);
std::vector<WaMessage> ChatRows(const WhatsAppChats& chats);

// Which records SelectResults ticks.
struct SelectFilter {
  std::bitset<kItemKindCount + 1> kinds;  // indexed by ItemKind number; bit 0 unused
  bool deletedOnly = false;  // tick only records marked deleted (file records have no mark)

  static SelectFilter All();
  void Set(ItemKind kind) { kinds.set(static_cast<size_t>(kind)); }
  bool Has(ItemKind kind) const { return kinds.test(static_cast<size_t>(kind)); }
};

// Makes an entry for every record of `results` (and of the conversation and chat rows), checked
// when the filter takes it and unchecked otherwise.
void SelectResults(SelectionState& selection, const ScanResults& results,
                   const std::vector<SmsMessage>& conversations,
                   const std::vector<WaMessage>& chats, const SelectFilter& filter);

}  // namespace qm
