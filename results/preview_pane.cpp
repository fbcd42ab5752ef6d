#include "results/preview_pane.h"

#include "results/picture_image.h"

#include <QFile>
#include <QImageReader>
#include <QListWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QUrl>

#include "engine/content_type.h"
#include "results/preview_process_wnd.h"
#include "results/result_set.h"
#include "shell/apply_language.h"
#include "shell/events.h"
#include "shell/main_wnd.h"
#include "ui_PageScan.h"

namespace qm {
namespace {

// A picture counts as shown only when it is larger than this in both directions.
constexpr int kSmallestPicture = 2;
// The picture's room in the rich edit: the pane's width less the view's frame and margins.
constexpr int kPictureMargin = 40;
constexpr QRgb kSeparatorColour = 0xD7D7D7;
constexpr QRgb kNoteColour = 0x404040;
constexpr QRgb kDeletedNoteColour = 0xF37302;

QString Q(const std::u16string& s) {
  return QString::fromStdU16String(s);
}

// True for a HEIC photo, by the engine's own content test.
bool IsHeifFile(const QString& path) {
  return DetectContentType(QFile::encodeName(path).toStdString()) == "heic";
}

}  // namespace

CPreviewVrtWnd::CPreviewVrtWnd() : CBaseVrtWnd(QStringLiteral("PreviewProcessWnd")) {
  retry_.setInterval(kPictureRetryMs);
  connect(&retry_, &QTimer::timeout, this, &CPreviewVrtWnd::OnRetryTick);
}

void CPreviewVrtWnd::Attach(Ui::PageScan& page, CMainWnd* main) {
  page_ui_ = &page;
  CBaseVrtWnd::Attach(page.PreviewLayout, main);
  page.MessagesList->setSelectionMode(QAbstractItemView::NoSelection);
  page.MessagesList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  page.MessagesList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  page.PreviewEdit->setOpenLinks(false);
  connect(page.OptOnOffPreview, &QCheckBox::toggled, this,
          [this](bool on) { page_ui_->PreviewLayout->setVisible(on); });
}

void CPreviewVrtWnd::Init() {
  ApplyLanguage();
  Clear();
}

void CPreviewVrtWnd::ApplyLanguage() {
  CBaseVrtWnd::ApplyLanguage();
  // The contact card shown now takes the new captions too.
  if (page_ui_ == nullptr) return;
  for (int i = 0; i < page_ui_->MessagesList->count(); ++i) {
    if (QWidget* card = page_ui_->MessagesList->itemWidget(page_ui_->MessagesList->item(i))) {
      ApplyLanguageSection(card, LanguageStore::Instance().Section(section_), LanguageForm::kPopUp);
    }
  }
}

void CPreviewVrtWnd::Clear() {
  if (page_ui_ == nullptr) return;
  retries_ = 0;
  retry_.stop();
  page_ui_->PreviewEdit->clear();
  page_ui_->MessagesList->clear();
  page_ui_->SwitchLayout->hide();
  page_ui_->PreviewLayout->hide();
}

void CPreviewVrtWnd::ClearContents() {
  retry_.stop();
  page_ui_->PreviewEdit->clear();
  page_ui_->MessagesList->clear();
}

void CPreviewVrtWnd::ShowPane(bool visible, PreviewView view) {
  Ui::PageScan& ui = *page_ui_;
  ui.SwitchLayout->setVisible(visible);
  ui.PreviewLayout->setVisible(visible && ui.OptOnOffPreview->isChecked());
  if (view == PreviewView::kRichEdit) {
    ui.PreviewEdit->show();
    ui.MessagesList->hide();
    ui.MessagesList->clear();
  } else {
    retry_.stop();
    ui.MessagesList->show();
    ui.PreviewEdit->hide();
    ui.PreviewEdit->clear();
  }
}

void CPreviewVrtWnd::ShowRecord(ResultSet& results, ScanCategory category, ListLevel level,
                                size_t record) {
  using SC = ScanCategory;
  const ScanResults& c = results.containers();
  if (record >= results.Count(category) && level != ListLevel::kApps) return;
  switch (category) {
    case SC::kCameraRoll:
    case SC::kPhotoStream:
    case SC::kWhatsAppAttachments: {
      const MediaList& list = category == SC::kCameraRoll    ? c.cameraRoll
                              : category == SC::kPhotoStream ? c.photoStream
                                                             : c.whatsAppAttachments;
      PreviewMedia(list[record].path, list[record].name);
      return;
    }
    case SC::kMessageAttachments:
      PreviewMedia(c.messageAttachments[record].path, c.messageAttachments[record].name);
      return;
    case SC::kAppPhotos:
    case SC::kAppVideos: {
      if (level != ListLevel::kAppFiles) return;  // an application folder shows nothing
      const AppMediaFile& file = results.AppFile(category, record);
      PreviewMedia(file.path, file.name);
      return;
    }
    case SC::kSafariBookmark:
      ShowBookmark(c.safariBookmarks[record]);
      return;
    case SC::kReminder:
      ShowReminder(c.reminders[record]);
      return;
    case SC::kNotes:
      ShowNote(c.notes[record]);
      return;
    case SC::kContacts:
      ShowContact(c.contacts[record]);
      return;
    case SC::kCalendar:
      ShowEvent(c.calendar[record]);
      return;
    case SC::kMessages: {
      const auto it = c.messages.find(results.conversations()[record].handleId);
      if (it != c.messages.end()) ShowConversation(it->second);
      return;
    }
    case SC::kWhatsApp: {
      const auto it = c.whatsApp.find(results.chats()[record].sessionId);
      if (it != c.whatsApp.end()) ShowChat(it->second);
      return;
    }
    default:
      return;  // calls and the categories without records have no preview
  }
}

// ---- media ----------------------------------------------------------------------------------

void CPreviewVrtWnd::PreviewMedia(const std::u16string& path, const std::u16string& name) {
  ShowPane(true, PreviewView::kRichEdit);
  if (!path.empty() && path == lastPath_) {
    PostQmEvent(main_, kEventPreviewReady);
    return;
  }
  lastPath_ = path;
  preparingPath_ = path;
  preparingName_ = name;
  if (!PrepareMedia(*this, main_)) lastPath_.clear();  // cancelled or failed: try again later
  preparingPath_.clear();
}

void CPreviewVrtWnd::SetPrepared(const std::u16string& tempFile, PreviewKind kind) {
  tempFile_ = tempFile;
  kind_ = kind;
}

void CPreviewVrtWnd::ShowPreparedMedia() {
  switch (kind_) {
    case PreviewKind::kPicture:
      ShowPane(true, PreviewView::kRichEdit);
      if (!InsertPicture()) {
        retries_ = 0;
        retry_.start();
      }
      return;
    case PreviewKind::kSound:
      MediaPlayers::Instance().StartSound(tempFile_);
      return;
    case PreviewKind::kVideo:
      MediaPlayers::Instance().StartVideo(tempFile_, main_);
      return;
    case PreviewKind::kNone:
      return;
  }
}

bool CPreviewVrtWnd::InsertPicture() {
  QTextBrowser* edit = page_ui_->PreviewEdit;
  const QString path = Q(tempFile_);
  const QImage image = LoadPictureImage(path);  // HEIC photos too
  if (image.isNull() || image.width() <= kSmallestPicture || image.height() <= kSmallestPicture) {
    if (!IsHeifFile(path)) return false;
    // The picture is there, in a HEIF form the decoder cannot read: say so at once.
    retry_.stop();
    ShowCentredText(Message(QStringLiteral("MSG0904")));
    return true;
  }
  edit->clear();
  const int room = std::max(1, page_ui_->PreviewLayout->maximumWidth() - kPictureMargin);
  const QImage shown =
      image.width() > room ? image.scaledToWidth(room, Qt::SmoothTransformation) : image;
  // A new name each time: the document keeps resources by name.
  static int serial = 0;
  const QUrl name(QStringLiteral("preview://picture/%1").arg(++serial));
  edit->document()->addResource(QTextDocument::ImageResource, name, shown);
  QTextCursor cursor(edit->document());
  QTextBlockFormat centred;
  centred.setAlignment(Qt::AlignHCenter);
  cursor.setBlockFormat(centred);
  QTextImageFormat picture;
  picture.setName(name.toString());
  picture.setWidth(shown.width());
  picture.setHeight(shown.height());
  cursor.insertImage(picture);
  return true;
}

void CPreviewVrtWnd::OnRetryTick() {
  if (InsertPicture()) {
    retry_.stop();
    return;
  }
  if (++retries_ < kPictureRetries) return;
  retry_.stop();
  ShowCentredText(QString::fromLatin1(kPictureMissingText) + QStringLiteral("\r\n"));
}

void CPreviewVrtWnd::ShowCentredText(const QString& text) {
  QTextBrowser* edit = page_ui_->PreviewEdit;
  edit->clear();
  QTextCursor cursor(edit->document());
  QTextBlockFormat centred;
  centred.setAlignment(Qt::AlignHCenter);
  cursor.setBlockFormat(centred);
  cursor.insertText(text);
}

// ---- notes ----------------------------------------------------------------------------------

void CPreviewVrtWnd::ShowNote(const NoteEntry& note) {
  ShowPane(true, PreviewView::kRichEdit);
  retry_.stop();
  QTextBrowser* edit = page_ui_->PreviewEdit;
  edit->clear();
  QTextCursor cursor(edit->document());
  QTextBlockFormat centred, left;
  centred.setAlignment(Qt::AlignHCenter);
  left.setAlignment(Qt::AlignLeft);
  QTextCharFormat grey, text;
  grey.setForeground(QColor(kSeparatorColour));
  text.setForeground(QColor(note.deleted != 0 ? kDeletedNoteColour : kNoteColour));
  cursor.setBlockFormat(centred);
  cursor.insertText(QStringLiteral("  ---------------------------------------------------  "),
                    grey);
  cursor.insertBlock(left, text);
  cursor.insertText(QStringLiteral("Title:"), text);
  cursor.insertBlock(left, text);
  cursor.insertText(QStringLiteral("    ") + Q(note.title), text);
  // A note of the Notes app's store also names its folder and creation date; a locked one
  // says so in place of its (encrypted) text.
  LanguageSection& texts = LanguageStore::Instance().Section(QStringLiteral("ResultList"));
  const auto say = [&texts](const char* key, const char* fallback) {
    const QString t = LanguageStore::Text(texts, QString::fromLatin1(key));
    return t.isEmpty() ? QString::fromLatin1(fallback) : t;
  };
  const auto line = [&](const QString& label, const QString& value) {
    cursor.insertBlock(left, text);
    cursor.insertText(label, text);
    cursor.insertBlock(left, text);
    cursor.insertText(QStringLiteral("    ") + value, text);
  };
  if (!note.folder.empty() || note.recentlyDeleted != 0) {
    QString folder = Q(note.folder);
    const QString trash = say("TxtRecentlyDeleted", "Recently Deleted");
    if (note.recentlyDeleted != 0 && folder != trash)
      folder = folder.isEmpty() ? trash : folder + QStringLiteral(" \u2013 ") + trash;
    line(say("TxtNoteFolder", "Folder:"), folder);
  }
  if (!note.created.empty()) line(say("TxtNoteCreated", "Created:"), Q(note.created));
  if (!note.date.empty()) line(say("ColDate", "Date") + QLatin1Char(':'), Q(note.date));
  cursor.insertBlock(left, text);
  cursor.insertText(QStringLiteral("Note:"), text);
  cursor.insertBlock(left, text);
  cursor.insertText(
      QStringLiteral("     ") + (note.locked != 0 ? say("TxtLocked", "Locked") : Q(note.body)),
      text);
  edit->moveCursor(QTextCursor::Start);
}

}  // namespace qm
