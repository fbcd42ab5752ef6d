// The database categories. Each extractor fills its container from the category's database,
// found by its fixed file ID (WhatsApp's through the manifest). Messages, contacts, call history
// and notes add half a step to the progress when they end, WhatsApp a whole step.
#include <algorithm>

#include "engine/backup_engine.h"
#include "engine/file_ids.h"
#include "platform/files.h"
#include "platform/status.h"
#include "platform/utf.h"
#include "sqlite_reader/dumps/table_dumps.h"
#include "sqlite_reader/extract/calls_extract.h"
#include "sqlite_reader/extract/contacts_extract.h"
#include "sqlite_reader/extract/messages_extract.h"
#include "sqlite_reader/extract/notes_extract.h"
#include "sqlite_reader/extract/whatsapp_extract.h"

namespace qm {
namespace {

// Row keys are positive; a limit that does not fit stays as it was.
void KeepLimit(int64_t& limit, uint64_t highest) {
  if (highest <= static_cast<uint64_t>(INT64_MAX)) limit = static_cast<int64_t>(highest);
}

}  // namespace

int BackupEngine::ScanMessages(MessagesByChat& messages) {
  // The messages extractor gathers into `messagesByChat`; the caller's container gets a copy.
  messagesByChat.clear();
  const ProgressReport report{callback, callbackUser, progress, step / 2};
  uint64_t highest = static_cast<uint64_t>(messagesLimit);
  const int rc = extractMessages(messagesByChat, DatabasePath(ScanCategory::kMessages), report,
                                 DatabasePath(ScanCategory::kContacts), highest);
  KeepLimit(messagesLimit, highest);
  for (auto& [handle, list] : messagesByChat) {
    std::vector<SmsMessage>& into = messages[handle];
    into.insert(into.end(), list.begin(), list.end());
  }
  return FinishDatabaseCategory(rc);
}

int BackupEngine::ScanContacts(ContactList& contacts) {
  uint64_t highest = static_cast<uint64_t>(contactsLimit);
  const int rc = extractContacts(DatabasePath(ScanCategory::kContacts), contacts, highest);
  KeepLimit(contactsLimit, highest);
  return FinishDatabaseCategory(rc);
}

int BackupEngine::ScanCallHistory(CallList& calls) {
  const int rc = extractCalls(calls, DatabasePath(ScanCategory::kCallHistory),
                              DatabasePath(ScanCategory::kContacts));
  return FinishDatabaseCategory(rc);
}

int BackupEngine::ScanNotes(NoteList& notes) {
  return FinishDatabaseCategory(extractNotes(DatabasePath(ScanCategory::kNotes), notes));
}

int BackupEngine::ScanWhatsApp(WhatsAppChats& chats) {
  // The engine's map gathers the chats; the caller's container gets a copy.
  whatsAppChats.clear();
  const int rc = extractWhatsApp(DatabasePath(ScanCategory::kWhatsApp), whatsAppChats);
  for (const auto& [session, list] : whatsAppChats) {
    std::vector<WaMessage>& into = chats[session];
    into.insert(into.end(), list.begin(), list.end());
  }
  progress += step;
  const int answer = Report(progress);
  return rc != kOk ? rc : answer;
}

std::string BackupEngine::DatabasePath(ScanCategory category) const {
  switch (category) {
    case ScanCategory::kMessages:
      return Utf16ToUtf8(PathOf(kSmsDbFileId));
    case ScanCategory::kContacts:
      return Utf16ToUtf8(PathOf(kAddressBookFileId));
    case ScanCategory::kCallHistory: {
      // Newer systems keep the calls in a Core Data store; older ones in call_history.db.
      const std::string store = Utf16ToUtf8(PathOf(kCallHistoryStoreFileId));
      return FileExists(store) ? store : Utf16ToUtf8(PathOf(kCallHistoryDbFileId));
    }
    case ScanCategory::kNotes:
      return Utf16ToUtf8(PathOf(kNotesFileId));
    case ScanCategory::kWhatsApp: {
      const std::string fileId = findWhatsAppDatabase(manifest);
      return fileId.empty() ? std::string() : Utf16ToUtf8(PathOf(fileId));
    }
    default:
      return {};
  }
}

// The table dumps number recovered rows after the highest key the scan met (or the default
// limit before a scan); they never reuse a key of a live row either way.
int BackupEngine::ExportMessagesCsv(const std::string& destination) {
  return dumpMessages(DatabasePath(ScanCategory::kMessages), destination,
                      static_cast<uint64_t>(std::max<int64_t>(messagesLimit, 0)));
}

int BackupEngine::ExportContactsCsv(const std::string& destination) {
  return dumpContacts(DatabasePath(ScanCategory::kContacts), destination,
                      static_cast<uint64_t>(std::max<int64_t>(contactsLimit, 0)));
}

}  // namespace qm
