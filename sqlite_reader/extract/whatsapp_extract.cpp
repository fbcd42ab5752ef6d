#include "sqlite_reader/extract/whatsapp_extract.h"

#include <map>
#include <unordered_map>

#include "platform/status.h"
#include "sqlite_reader/extract/key_index.h"
#include "sqlite_reader/extract/library_probe.h"
#include "sqlite_reader/extract/open_failure.h"
#include "sqlite_reader/page_reader.h"
#include "sqlite_reader/record_sort.h"
#include "sqlite_reader/table_read.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {

std::atomic<int32_t> waMessageColumns{23};

namespace {

// The last component of the key's relative path is exactly `name`.
bool NamesFile(std::string_view key, std::string_view name) {
  if (!key.ends_with(name)) return false;
  if (key.size() == name.size()) return true;
  const char before = key[key.size() - name.size() - 1];
  return before == '/' || before == '-';
}

// Remembers the first read error; the extraction goes on with what was read.
void Keep(int& first, int rc) {
  if (first == kOk) first = rc;
}

}  // namespace

bool IsChatStorageKey(std::string_view key) {
  return NamesFile(key, "ChatStorage.sqlite");
}

bool IsWhatsAppContactsKey(std::string_view key) {
  return NamesFile(key, "Contacts.sqlite");
}

void FillMemberLists(std::vector<WaSession>& sessions, const std::vector<WaMember>& members) {
  std::unordered_map<uint32_t, std::vector<size_t>> membersOf;
  for (size_t i = 0; i < members.size(); ++i)
    membersOf[members[i].sessionId].push_back(i);
  for (WaSession& session : sessions) {
    session.memberIds.clear();
    session.memberNames.clear();
    const auto found = membersOf.find(session.key);
    if (found == membersOf.end()) continue;
    bool first = true;
    for (const size_t i : found->second) {
      const WaMember& member = members[i];
      if (first) {
        session.memberIds = member.memberId;
        session.memberNames = member.memberName;
        first = false;
        continue;
      }
      session.memberIds.append(u",").append(member.memberId);
      if (!member.memberName.empty()) session.memberNames.append(u",").append(member.memberName);
    }
  }
}

namespace {

// The join of a message with its session, group member and media item, by their keys.
class MessageJoin {
 public:
  MessageJoin(const std::vector<WaSession>& sessions, const std::vector<WaMember>& members,
              const std::vector<WaMediaItem>& media)
      : sessions_(sessions),
        members_(members),
        media_(media),
        sessionOf_(sessions, [](const WaSession& s) { return s.key; }),
        memberOf_(members, [](const WaMember& m) { return m.key; }),
        mediaOf_(media, [](const WaMediaItem& m) { return m.key; }) {}

  // Fills `message`; false when it is left without a text and is not shown.
  bool operator()(WaMessage& message) const {
    // Rows recovered from free space carry key 0 and are never joined by key.
    if (const size_t* s = sessionOf_.find(static_cast<uint32_t>(message.sessionId))) {
      const WaSession& session = sessions_[*s];
      message.senderId = session.partnerId;
      message.senderName = session.title;
      message.chatTitle = session.title;
      message.chatIds = session.memberIds.empty() ? session.partnerId : session.memberIds;
      message.chatNames = session.memberNames.empty() ? session.title : session.memberNames;
      if (message.isFromMe == 1) {
        message.senderName = u"Me";
        message.senderId.clear();
      } else if (message.memberId != 0) {
        // Any member key names its member: Core Data numbers the rows from 1.
        if (const size_t* m = memberOf_.find(message.memberId)) {
          message.senderName = members_[*m].memberName;
          message.senderId = members_[*m].memberId;
        }
      }
    }
    if (message.mediaId != 0 && message.text.empty()) {
      if (const size_t* m = mediaOf_.find(message.mediaId)) message.text = media_[*m].mediaPath;
    }
    return !message.text.empty();
  }

 private:
  const std::vector<WaSession>& sessions_;
  const std::vector<WaMember>& members_;
  const std::vector<WaMediaItem>& media_;
  const FirstByKey sessionOf_;
  const FirstByKey memberOf_;
  const FirstByKey mediaOf_;
};

}  // namespace

void JoinWhatsApp(std::vector<WaMessage>& messages, const std::vector<WaSession>& sessions,
                  const std::vector<WaMember>& members, const std::vector<WaMediaItem>& media) {
  const MessageJoin join(sessions, members, media);
  std::erase_if(messages, [&join](WaMessage& m) { return !join(m); });
}

int extractWhatsApp(const std::string& path, WhatsAppConversations& conversations,
                    DamageList* damage) {
  if (path.empty()) return kQueryFailed;
  const ProbeResult probe = ProbeQuery(path, "select * from ZWAMESSAGE;");
  if (probe.openError != 0) return OpenFailure(probe.openError);
  if (!probe.queryOk) return kQueryFailed;
  waMessageColumns = probe.columns;

  PageReader reader;
  const int rc = reader.open(path);
  if (rc != kOk) return OpenFailure(rc);

  int firstError = kOk;
  std::vector<WaMediaItem> media;
  Keep(firstError, readTable(reader, kWaMediaItems, media));
  std::vector<WaSession> sessions;
  Keep(firstError, readTable(reader, kWaSessions, sessions));
  std::vector<WaMember> members;
  Keep(firstError, readTable(reader, kWaMembers, members));
  FillMemberLists(sessions, members);
  // Each message goes straight into its conversation as it is read, so that a large table is
  // never held twice; each conversation's new messages are then put in date order, which is the
  // order a sort of all of them would give them (the sort keeps reading order on equal dates).
  std::map<int32_t, size_t> held;
  for (const auto& [session, list] : conversations)
    held[session] = list.size();
  const MessageJoin join(sessions, members, media);
  Keep(firstError, readTable(reader, kWaMessages, [&](WaMessage&& message, RowSource) {
         if (join(message)) conversations[message.sessionId].push_back(std::move(message));
       }));
  NoteDamage(damage, path, reader.damage);
  for (auto& [session, list] : conversations) {
    const auto it = held.find(session);
    SortByDate(list, it == held.end() ? 0 : it->second);
  }
  return firstError;
}

}  // namespace qm
