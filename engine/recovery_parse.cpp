#include "engine/recovery_parse.h"

#include "engine/file_extract.h"
#include "platform/inside_file.h"
#include "platform/status.h"
#include "platform/utf.h"

namespace qm {

// Every operation needs an engine; before Attach there is nothing to read.
#define QM_REQUIRE_ENGINE() \
  if (engine_ == nullptr) return kSourceUnavailable

int CLocalBuckupRecovery::Attach(BackupEngine* engine) {
  engine_ = engine;
  return 0;
}

int CLocalBuckupRecovery::SetProgressCallback(ProgressCallback callback, void* user) {
  QM_REQUIRE_ENGINE();
  engine_->callback = callback;
  engine_->callbackUser = user;
  return 0;
}

int CLocalBuckupRecovery::Open(const std::u16string& password) {
  QM_REQUIRE_ENGINE();
  return engine_->Open(password);
}

int CLocalBuckupRecovery::ScanMessages(MessagesByChat& messages) {
  QM_REQUIRE_ENGINE();
  return engine_->ScanMessages(messages);
}

int CLocalBuckupRecovery::ScanMessageAttachments(AttachmentList& attachments) {
  QM_REQUIRE_ENGINE();
  return engine_->ScanMessageAttachments(attachments);
}

int CLocalBuckupRecovery::ScanContacts(ContactList& contacts) {
  QM_REQUIRE_ENGINE();
  return engine_->ScanContacts(contacts);
}

int CLocalBuckupRecovery::ScanNotes(NoteList& notes) {
  QM_REQUIRE_ENGINE();
  return engine_->ScanNotes(notes);
}

int CLocalBuckupRecovery::ScanCalendar(CalendarList& events) {
  QM_REQUIRE_ENGINE();
  return engine_->ScanCalendar(events);
}

int CLocalBuckupRecovery::ScanSafariBookmarks(BookmarkList& bookmarks) {
  QM_REQUIRE_ENGINE();
  return engine_->ScanSafariBookmarks(bookmarks);
}

int CLocalBuckupRecovery::ScanReminders(ReminderList& reminders) {
  QM_REQUIRE_ENGINE();
  return engine_->ScanReminders(reminders);
}

int CLocalBuckupRecovery::ScanCallHistory(CallList& calls) {
  QM_REQUIRE_ENGINE();
  return engine_->ScanCallHistory(calls);
}

int CLocalBuckupRecovery::ScanCameraRoll(MediaList& cameraRoll, MediaList& photoStream) {
  QM_REQUIRE_ENGINE();
  return engine_->ScanCameraRoll(cameraRoll, photoStream);
}

int CLocalBuckupRecovery::ScanWhatsAppAttachments(MediaList& media) {
  QM_REQUIRE_ENGINE();
  return engine_->ScanWhatsAppAttachments(media);
}

int CLocalBuckupRecovery::ScanAppMedia(AppMediaList& media) {
  QM_REQUIRE_ENGINE();
  return engine_->ScanAppMedia(media);
}

int CLocalBuckupRecovery::ScanWhatsApp(WhatsAppChats& chats) {
  QM_REQUIRE_ENGINE();
  return engine_->ScanWhatsApp(chats);
}

// A file is copied out only when it is a regular file that lies inside the scanned folder; it is
// then read through its checked descriptor (platform/inside_file.h). Preview copies go to the
// engine's own preview folder.
int CLocalBuckupRecovery::ExtractForPreview(const std::u16string& source, std::u16string& tempPath,
                                            ProgressCallback callback, void* user) {
  QM_REQUIRE_ENGINE();
  const InsideFile file =
      OpenPathInsideFolder(Utf16ToUtf8(engine_->currentFolder), Utf16ToUtf8(source));
  const std::u16string& folder = engine_->PreviewFolder();
  if (!file.ok() || folder.empty()) return kInvalidInput;
  return qm::ExtractForPreview(folder, Utf8ToUtf16(file.path()), tempPath, callback, user);
}

int CLocalBuckupRecovery::CopyOut(const std::u16string& source, const std::u16string& destination,
                                  CopyProgressCallback callback, void* user) {
  QM_REQUIRE_ENGINE();
  const InsideFile file =
      OpenPathInsideFolder(Utf16ToUtf8(engine_->currentFolder), Utf16ToUtf8(source));
  if (!file.ok()) {
    if (callback != nullptr) callback(user, 100, kInvalidInput, destination);
    return kInvalidInput;
  }
  return qm::CopyOut(Utf8ToUtf16(file.path()), destination, callback, user);
}

SkippedFiles CLocalBuckupRecovery::Skipped() const {
  return engine_ != nullptr ? engine_->skippedFiles : SkippedFiles();
}

CategoryDamage CLocalBuckupRecovery::Damage() const {
  return engine_ != nullptr ? engine_->damage : CategoryDamage();
}

int CLocalBuckupRecovery::ExportMessagesCsv(const std::string& destination) {
  QM_REQUIRE_ENGINE();
  return engine_->ExportMessagesCsv(destination);
}

int CLocalBuckupRecovery::ExportContactsCsv(const std::string& destination) {
  QM_REQUIRE_ENGINE();
  return engine_->ExportContactsCsv(destination);
}

#undef QM_REQUIRE_ENGINE

std::unique_ptr<IPhoneRecoveryParse> CreateRecoveryParse(int kind, BackupEngine* engine) {
  if (kind != kLocalBackupSourceKind) return nullptr;
  auto source = std::make_unique<CLocalBuckupRecovery>();
  source->Attach(engine);
  return source;
}

}  // namespace qm
