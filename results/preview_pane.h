// CPreviewVrtWnd: the preview pane beside the result list ("PreviewVtrWnd"). Selecting a row
// shows it here: pictures inline and note texts in the rich-text view `PreviewEdit`; contact
// and calendar event cards and whole conversations as bubbles in `MessagesList`. Sound and video
// are copied out first (CPreviewProcessWnd) and handed to the external players (media_players.h).
// The pane is hidden until the first preview and emptied when a scan starts.
#pragma once

#include <QString>
#include <QTimer>
#include <span>
#include <string>
#include <vector>

#include "engine/scan_category.h"
#include "results/result_columns.h"
#include "shell/base_vrt_wnd.h"
#include "sqlite_reader/calendar_records.h"
#include "sqlite_reader/contact_entry.h"
#include "sqlite_reader/note_entry.h"
#include "sqlite_reader/reminder_records.h"
#include "sqlite_reader/safari_records.h"
#include "sqlite_reader/sms_records.h"
#include "sqlite_reader/whatsapp_records.h"

class QListWidgetItem;
class QWidget;

namespace Ui {
class PageScan;
}

namespace qm {

class IPhoneRecoveryParse;
class ResultSet;

// What a prepared preview file holds, by its temporary name.
enum class PreviewKind { kNone = 0, kPicture = 1, kSound = 2, kVideo = 3 };

// Which of the pane's two views shows.
enum class PreviewView { kRichEdit, kList };

// The text the pane shows when a picture cannot be loaded after its retries.
inline constexpr char kPictureMissingText[] = "Can not found the file!";
// The picture retries: every 100 ms, at most six.
inline constexpr int kPictureRetryMs = 100;
inline constexpr int kPictureRetries = 6;
// A blank line in a message makes its bubble this much taller.
inline constexpr int kBlankLineHeight = 30;

// One line of a record's text card: the list column that names it and its value.
struct RecordField {
  ColumnId column;
  QString value;
};

class CPreviewVrtWnd : public CBaseVrtWnd {
  Q_OBJECT

 public:
  CPreviewVrtWnd();
  // The pane's controls live in the scan page's form.
  void Attach(Ui::PageScan& page, CMainWnd* main);
  void Init();
  void ApplyLanguage() override;
  void Clear();          // a new scan starts: the pane is emptied and hidden
  void ClearContents();  // another category is selected: both views are emptied
  // Shows or hides the pane with `view` in front (the other view is emptied).
  void ShowPane(bool visible, PreviewView view);

  // The selected row of the result list: record `record` of `category` at list level `level`.
  // Calls and application folders show nothing; a media file is prepared first.
  void ShowRecord(ResultSet& results, ScanCategory category, ListLevel level, size_t record);

  void ShowNote(const NoteEntry& note);
  void ShowContact(const ContactEntry& contact);
  void ShowEvent(const CalendarEvent& event);
  // A record as a card of its fields (empty ones left out), in the deleted colour when deleted.
  void ShowFields(std::span<const RecordField> fields, bool deleted);
  void ShowBookmark(const SafariBookmark& bookmark);
  void ShowReminder(const ReminderEntry& reminder);
  void ShowConversation(const std::vector<SmsMessage>& messages);
  void ShowChat(const std::vector<WaMessage>& messages);
  // A media file of the backup: prepared (copied out) unless it is the one shown last, then 1027.
  void PreviewMedia(const std::u16string& path, const std::u16string& name);

  // 1027: shows the prepared file by its kind.
  void ShowPreparedMedia();

  // The data source that copies files out (the scan page's, for the current scan).
  void SetSource(IPhoneRecoveryParse* source) { source_ = source; }
  IPhoneRecoveryParse* Source() const { return source_; }
  // Set by the preparation.
  void SetPrepared(const std::u16string& tempFile, PreviewKind kind);
  PreviewKind Kind() const { return kind_; }
  const std::u16string& TempFile() const { return tempFile_; }
  const std::u16string& PreparingPath() const { return preparingPath_; }
  const std::u16string& PreparingName() const { return preparingName_; }
  bool RetryRunning() const { return retry_.isActive(); }
  Ui::PageScan* ui() const { return page_ui_; }

 private:
  bool InsertPicture();
  void OnRetryTick();
  void ShowCentredText(const QString& text);
  QWidget* AddBubble(bool sent, const QString& caption, const QString& text, bool deleted);
  void AddHeader();
  int ListWidth() const;

  Ui::PageScan* page_ui_ = nullptr;
  IPhoneRecoveryParse* source_ = nullptr;
  std::u16string lastPath_;       // the media item previewed last
  std::u16string preparingPath_;  // the item being prepared
  std::u16string preparingName_;
  std::u16string tempFile_;
  PreviewKind kind_ = PreviewKind::kNone;
  int retries_ = 0;
  QTimer retry_;
};

}  // namespace qm
