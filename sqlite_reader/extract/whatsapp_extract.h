// The WhatsApp category: the chat messages of WhatsApp's chat database (ChatStorage.sqlite) as
// conversations, with sender, chat title and members, and the media path of messages that carry
// no text; deleted rows recovered from free space included.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "sqlite_reader/read_damage.h"
#include "sqlite_reader/whatsapp_records.h"

namespace qm {

// Chat session key -> its messages, ascending by date text.
using WhatsAppConversations = std::map<int32_t, std::vector<WaMessage>>;

// Column count of `ZWAMESSAGE` as the SQLite library last reported it; 23 until a chat database
// has been probed. The decoder finds its columns by name; the count outlives each extraction.
extern std::atomic<int32_t> waMessageColumns;

// True when a manifest key (domain "-" relative path) names the chat database itself, not one
// of its journal or shared-memory companions.
bool IsChatStorageKey(std::string_view key);
// True when a manifest key names WhatsApp's contacts database.
bool IsWhatsAppContactsKey(std::string_view key);

// The file ID of the chat database among manifest entries (each with `key` and `fileID`), in
// manifest order: the walk stops after the second entry that names either database, a later
// chat database replacing an earlier one. Empty when there is none.
template <typename Entries>
std::string findWhatsAppDatabase(const Entries& manifest) {
  std::string chatStorage;
  int matches = 0;
  for (const auto& entry : manifest) {
    if (IsChatStorageKey(entry.key)) {
      chatStorage = entry.fileID;
    } else if (!IsWhatsAppContactsKey(entry.key)) {
      continue;
    }
    if (++matches == 2) break;
  }
  return chatStorage;
}

// Probes `ZWAMESSAGE` through the SQLite library (setting waMessageColumns), reads the media
// items, sessions, group members and messages with the page reader, joins them and appends the
// messages that have a text to `conversations`. Returns 0; the library's open code; kQueryFailed
// when the file has no `ZWAMESSAGE` table (or `path` is empty); or the first open or read error
// of the page reader (the rows read before a read error are still delivered).
int extractWhatsApp(const std::string& path, WhatsAppConversations& conversations,
                    DamageList* damage = nullptr);

// Builds each session's member identifiers and names, joined by ",".
void FillMemberLists(std::vector<WaSession>& sessions, const std::vector<WaMember>& members);

// Fills each message from its session and group member, puts the media path into messages
// without text and drops the messages left without text.
void JoinWhatsApp(std::vector<WaMessage>& messages, const std::vector<WaSession>& sessions,
                  const std::vector<WaMember>& members, const std::vector<WaMediaItem>& media);

}  // namespace qm
