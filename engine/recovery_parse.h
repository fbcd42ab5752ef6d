// The data source a scan reads through, and its one live kind: a backup folder on disk.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/backup_engine.h"
#include "engine/category_containers.h"
#include "engine/media_records.h"
#include "engine/progress_callback.h"

namespace qm {

// Kinds of data source that CreateRecoveryParse knows.
inline constexpr int kDeviceSourceKind = 0;  // a directly attached device; never requested
inline constexpr int kLocalBackupSourceKind = 1;

// Answer of an operation when the source cannot be opened at all.
inline constexpr int kSourceUnavailable = -1;

// The operations of a data source, in their fixed order. Codes: 0 success, 2 stopped through the
// progress callback, kWrongPassword (Open only), kSourceUnavailable, or a reader's failure.
class IPhoneRecoveryParse {
 public:
  virtual int Attach(BackupEngine* engine) = 0;
  virtual int SetProgressCallback(ProgressCallback callback, void* user) = 0;
  virtual int GetStatus() = 0;
  virtual bool IsLocalSource() = 0;
  virtual int Open(const std::u16string& password) = 0;
  virtual int ScanMessages(MessagesByChat& messages) = 0;
  virtual int ScanMessageAttachments(AttachmentList& attachments) = 0;
  virtual int ScanContacts(ContactList& contacts) = 0;
  virtual int ScanNotes(NoteList& notes) = 0;
  virtual int ScanCallHistory(CallList& calls) = 0;
  virtual int ScanCameraRoll(MediaList& cameraRoll, MediaList& photoStream) = 0;
  virtual int ScanWhatsAppAttachments(MediaList& media) = 0;
  virtual int ScanAppMedia(AppMediaList& media) = 0;
  virtual int ScanQQ(OtherChats& chats) = 0;
  virtual int ScanWeChat(OtherChats& chats) = 0;
  virtual int ScanWhatsApp(WhatsAppChats& chats) = 0;
  virtual int ExtractForPreview(const std::u16string& source, std::u16string& tempPath,
                                ProgressCallback callback, void* user) = 0;
  virtual int CopyOut(const std::u16string& source, const std::u16string& destination,
                      CopyProgressCallback callback, void* user) = 0;
  virtual int ExportMessagesCsv(const std::string& destination) = 0;
  virtual int ExportContactsCsv(const std::string& destination) = 0;
  virtual int ExportChatTextA(int64_t a, int64_t b, int64_t c, int64_t d) = 0;
  virtual int ExportChatTextB(const std::u16string& a, const std::u16string& b,
                              const std::u16string& c, ProgressCallback callback, void* user) = 0;
  virtual int ExportChatTextC(const std::u16string& a, const std::u16string& b,
                              const std::u16string& c, ProgressCallback callback, void* user) = 0;
  virtual ~IPhoneRecoveryParse() = default;

  // Beyond the fixed operations: the files of the backup that the last scan did not read.
  virtual SkippedFiles Skipped() const { return {}; }
  // The databases the last scan could not read in full, per category.
  virtual CategoryDamage Damage() const { return {}; }
  // The calendar's events; a source without them finds none.
  virtual int ScanCalendar(CalendarList& events) {
    events.clear();
    return 0;
  }
  // Safari's bookmarks; a source without them finds none.
  virtual int ScanSafariBookmarks(BookmarkList& bookmarks) {
    bookmarks.clear();
    return 0;
  }
  // The reminders; a source without them finds none.
  virtual int ScanReminders(ReminderList& reminders) {
    reminders.clear();
    return 0;
  }
};

// A backup folder on disk: every operation forwards to the engine it is attached to, which it
// does not own.
class CLocalBuckupRecovery : public IPhoneRecoveryParse {
 public:
  int Attach(BackupEngine* engine) override;
  int SetProgressCallback(ProgressCallback callback, void* user) override;
  int GetStatus() override { return 0; }
  bool IsLocalSource() override { return true; }
  int Open(const std::u16string& password) override;
  int ScanMessages(MessagesByChat& messages) override;
  int ScanMessageAttachments(AttachmentList& attachments) override;
  int ScanContacts(ContactList& contacts) override;
  int ScanNotes(NoteList& notes) override;
  int ScanCallHistory(CallList& calls) override;
  int ScanCameraRoll(MediaList& cameraRoll, MediaList& photoStream) override;
  int ScanWhatsAppAttachments(MediaList& media) override;
  int ScanAppMedia(AppMediaList& media) override;
  int ScanQQ(OtherChats&) override { return 0; }
  int ScanWeChat(OtherChats&) override { return 0; }
  int ScanWhatsApp(WhatsAppChats& chats) override;
  int ExtractForPreview(const std::u16string& source, std::u16string& tempPath,
                        ProgressCallback callback, void* user) override;
  int CopyOut(const std::u16string& source, const std::u16string& destination,
              CopyProgressCallback callback, void* user) override;
  int ExportMessagesCsv(const std::string& destination) override;
  int ExportContactsCsv(const std::string& destination) override;
  int ExportChatTextA(int64_t, int64_t, int64_t, int64_t) override { return 0; }
  int ExportChatTextB(const std::u16string&, const std::u16string&, const std::u16string&,
                      ProgressCallback, void*) override {
    return 0;
  }
  int ExportChatTextC(const std::u16string&, const std::u16string&, const std::u16string&,
                      ProgressCallback, void*) override {
    return 0;
  }
  SkippedFiles Skipped() const override;
  CategoryDamage Damage() const override;
  int ScanCalendar(CalendarList& events) override;
  int ScanSafariBookmarks(BookmarkList& bookmarks) override;
  int ScanReminders(ReminderList& reminders) override;

 private:
  BackupEngine* engine_ = nullptr;
};

// A new source of `kind` attached to `engine`: kLocalBackupSourceKind gives a
// CLocalBuckupRecovery; any other kind (the attached-device kind included, which this system
// does not provide) gives null.
std::unique_ptr<IPhoneRecoveryParse> CreateRecoveryParse(int kind, BackupEngine* engine);

}  // namespace qm
