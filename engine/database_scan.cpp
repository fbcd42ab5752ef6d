// The database categories. Each extractor fills its container from the category's database,
// found by its fixed file ID; a category whose extractor is not part of this build finds
// nothing and returns at once. Every category adds half a step to the progress when it ends.
#include "engine/backup_engine.h"
#include "platform/status.h"

namespace qm {

int BackupEngine::ScanMessages(MessagesByChat& messages) {
  // The messages extractor gathers into `messagesByChat`; the caller's container gets a copy.
  messagesByChat.clear();
  for (auto& [handle, list] : messagesByChat) {
    std::vector<SmsMessage>& into = messages[handle];
    into.insert(into.end(), list.begin(), list.end());
  }
  return FinishDatabaseCategory(kOk);
}

int BackupEngine::ScanContacts(ContactList& contacts) {
  contacts.clear();
  return FinishDatabaseCategory(kOk);
}

int BackupEngine::ScanCallHistory(CallList& /*calls*/) {
  return FinishDatabaseCategory(kOk);
}

int BackupEngine::ScanNotes(NoteList& notes) {
  notes.clear();
  return FinishDatabaseCategory(kOk);
}

int BackupEngine::ScanWhatsApp(WhatsAppChats& /*chats*/) {
  return FinishDatabaseCategory(kOk);
}

// The table dumps write nothing until their extractors are part of the build; they say so
// rather than report a file that was never written.
int BackupEngine::ExportMessagesCsv(const std::string& /*destination*/) {
  return kInvalidInput;
}

int BackupEngine::ExportContactsCsv(const std::string& /*destination*/) {
  return kInvalidInput;
}

}  // namespace qm
