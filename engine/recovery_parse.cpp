#include "engine/recovery_parse.h"

#include "engine/file_extract.h"
#include "platform/status.h"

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

int CLocalBuckupRecovery::ExtractForPreview(const std::u16string& source, std::u16string& tempPath,
                                            ProgressCallback callback, void* user) {
  QM_REQUIRE_ENGINE();
  return qm::ExtractForPreview(engine_->workFolder, source, tempPath, callback, user);
}

int CLocalBuckupRecovery::CopyOut(const std::u16string& source, const std::u16string& destination,
                                  CopyProgressCallback callback, void* user) {
  return qm::CopyOut(source, destination, callback, user);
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
