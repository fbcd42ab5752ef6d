// The text card of a record that is a row of named fields (a Safari bookmark, a reminder): each
// field's title as its list column names it, then its value, in the deleted colour for a
// recovered record.
#include <QColor>
#include <QTextBrowser>
#include <QTextCursor>

#include "results/preview_pane.h"
#include "shell/language_store.h"
#include "ui_PageScan.h"

namespace qm {
namespace {

constexpr QRgb kSeparatorColour = 0xD7D7D7;
constexpr QRgb kFieldColour = 0x404040;
constexpr QRgb kDeletedFieldColour = 0xF37302;

// The column's title in the current language, its English default when the file has none.
QString FieldTitle(ColumnId id) {
  QString title =
      LanguageStore::Text(LanguageStore::Instance().Section(QStringLiteral("ResultList")),
                          QLatin1String(ColumnKey(id)));
  if (title.isEmpty()) title = QLatin1String(ColumnDefault(id));
  return title;
}

}  // namespace

void CPreviewVrtWnd::ShowFields(std::span<const RecordField> fields, bool deleted) {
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
  text.setForeground(QColor(deleted ? kDeletedFieldColour : kFieldColour));
  cursor.setBlockFormat(centred);
  cursor.insertText(QStringLiteral("  ---------------------------------------------------  "),
                    grey);
  for (const RecordField& field : fields) {
    if (field.value.isEmpty()) continue;
    cursor.insertBlock(left, text);
    cursor.insertText(FieldTitle(field.column) + QLatin1Char(':'), text);
    cursor.insertBlock(left, text);
    // Every line of a value keeps the indent, so a note's second line stays under its first.
    QString value = field.value;
    value.replace(QLatin1Char('\n'), QStringLiteral("\n    "));
    cursor.insertText(QStringLiteral("    ") + value, text);
  }
  edit->moveCursor(QTextCursor::Start);
}

void CPreviewVrtWnd::ShowBookmark(const SafariBookmark& bookmark) {
  const auto q = [](const std::u16string& s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
  };
  const RecordField fields[] = {{ColumnId::kTitle, q(bookmark.title)},
                                {ColumnId::kUrl, q(bookmark.url)},
                                {ColumnId::kFolderPath, q(bookmark.folder)}};
  ShowFields(fields, bookmark.deleted != 0);
}

void CPreviewVrtWnd::ShowReminder(const ReminderEntry& reminder) {
  const auto q = [](const std::u16string& s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
  };
  const QString done = reminder.completed != 0 && reminder.completedDate.empty()
                           ? QStringLiteral("\u2713")
                           : q(reminder.completedDate);
  const RecordField fields[] = {{ColumnId::kTitle, q(reminder.title)},
                                {ColumnId::kDue, q(reminder.due)},
                                {ColumnId::kCompleted, done},
                                {ColumnId::kList, q(reminder.list)},
                                {ColumnId::kNote, q(reminder.notes)}};
  ShowFields(fields, reminder.deleted != 0);
}

}  // namespace qm
