// The list view of the preview pane: the contact card, the calendar event card and the
// conversation bubbles, each an element built from its skin form, sized by measuring its texts.
#include <QListWidget>
#include <QScrollBar>
#include <QStyle>

#include "controls/label_ex_ui.h"
#include "results/preview_pane.h"
#include "results/result_list_model.h"
#include "shell/apply_language.h"
#include "shell/skin_loader.h"
#include "ui_ContactInfo.h"
#include "ui_EventInfo.h"
#include "ui_MessagesElementRecv.h"
#include "ui_MessagesElementSend.h"
#include "ui_PageScan.h"

namespace qm {
namespace {

constexpr QRgb kHeaderColour = 0xFFD7D7D7;
constexpr int kRowMinHeight = 30;
constexpr int kRowTallFrom = 29;  // a measured height above this gets kRowExtra more
constexpr int kRowExtra = 10;
constexpr int kBubbleSlack = 10;
constexpr int kBubbleMaxHeight = 9999;
constexpr int kHeaderHeight = 30;
constexpr int kBubblePadding = 8;

QString Q(const std::u16string& s) {
  return QString::fromStdU16String(s);
}

// The height of `text` drawn with `label`'s font, word-wrapped in `width`.
int MeasureHeight(const QWidget* label, int width, const QString& text) {
  return label->fontMetrics()
      .boundingRect(QRect(0, 0, std::max(1, width), kBubbleMaxHeight),
                    Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text)
      .height();
}

int CountOf(const QString& text, const QString& part) {
  return static_cast<int>(text.count(part));
}

void Paint(QWidget* label, QRgb colour) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(colour));
  label->setPalette(palette);
  label->setStyleSheet(label->styleSheet() +
                       QStringLiteral("color: %1;").arg(QColor::fromRgba(colour).name()));
}

// One row of a card (contact or event): its caption and its value.
struct CardRow {
  QWidget* row;
  QLabel* caption;
  QLabel* value;
  QString text;
  bool breakAnywhere;  // addresses of mail and web: one long word that must still fit
};

// `text` with a zero-width space after each '@', '.' and '/', where a long address may wrap.
QString Breakable(QString text) {
  for (qsizetype i = text.size() - 1; i >= 0; --i) {
    const QChar c = text[i];
    if (c == u'@' || c == u'.' || c == u'/') text.insert(i + 1, QChar(0x200B));
  }
  return text;
}

// Fills the rows of `card` (an empty text hides its row), each as tall as its measured value,
// and returns the card's height below its title.
int FillCardRows(QWidget* card, std::initializer_list<CardRow> rows, int width) {
  const QMargins margins = card->layout()->contentsMargins();
  const int spacing = card->layout()->spacing();
  int height = margins.top() + margins.bottom();
  for (const CardRow& r : rows) {
    if (r.text.isEmpty()) {
      r.row->hide();
      continue;
    }
    r.value->setText(r.breakAnywhere ? Breakable(r.text) : r.text);
    const int valueWidth = width - margins.left() - margins.right() - r.caption->maximumWidth() -
                           r.row->layout()->spacing();
    const int measured = MeasureHeight(r.value, valueWidth, r.value->text());
    const int rowHeight = measured > kRowTallFrom ? measured + kRowExtra : kRowMinHeight;
    r.row->setFixedHeight(rowHeight);
    height += spacing + rowHeight;
  }
  return height;
}

// Adds `card` to the list as its only item, `height` tall; a deleted record's card is orange.
void ShowCard(QListWidget* list, QWidget* card, int width, int height, bool deleted) {
  if (deleted) {
    for (QLabel* label : card->findChildren<QLabel*>())
      Paint(label, kDeletedColour);
  }
  auto* item = new QListWidgetItem(list);
  item->setSizeHint(QSize(width, height));
  list->setItemWidget(item, card);
}

}  // namespace

int CPreviewVrtWnd::ListWidth() const {
  const QListWidget* list = page_ui_->MessagesList;
  const int scrollBar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
  return page_ui_->PreviewLayout->maximumWidth() - 2 * list->frameWidth() - scrollBar;
}

// ---- contact card ---------------------------------------------------------------------------

void CPreviewVrtWnd::ShowContact(const ContactEntry& contact) {
  ShowPane(true, PreviewView::kList);
  QListWidget* list = page_ui_->MessagesList;
  list->clear();
  Ui::ContactInfo ui;
  QWidget* card = BuildForm(ui, nullptr);
  card->setObjectName(QStringLiteral("ContactCard"));
  ApplyLanguageSection(card, LanguageStore::Instance().Section(section_), LanguageForm::kPopUp);
  ui.TxtUserName->setText(Q(contact.name));
  std::u16string phones = contact.phones;
  while (!phones.empty() && (phones.back() == u'\n' || phones.back() == u'\r'))
    phones.pop_back();
  const int width = ListWidth();
  const int height =
      ui.TxtUserName->sizeHint().height() +
      FillCardRows(card,
                   {{ui.RowPhone, ui.LblPhone, ui.TxtPhone, Q(phones), false},
                    {ui.RowEmail, ui.LblEmail, ui.TxtEmail, Q(contact.email), true},
                    {ui.RowAddress, ui.LblAddress, ui.TxtAddress, Q(contact.postalAddress), false},
                    {ui.RowUrl, ui.LblUrl, ui.TxtUrl, Q(contact.homePage), true},
                    {ui.RowSocial, ui.LblSocial, ui.TxtSocial, Q(contact.socialProfile), true},
                    {ui.RowCompany, ui.LblCompany, ui.TxtCompany, Q(contact.company), false}},
                   width);
  ShowCard(list, card, width, height, contact.deleted != 0);
}

// ---- calendar events ------------------------------------------------------------------------

void CPreviewVrtWnd::ShowEvent(const CalendarEvent& event) {
  ShowPane(true, PreviewView::kList);
  QListWidget* list = page_ui_->MessagesList;
  list->clear();
  Ui::EventInfo ui;
  QWidget* card = BuildForm(ui, nullptr);
  card->setObjectName(QStringLiteral("EventCard"));
  ApplyLanguageSection(card, LanguageStore::Instance().Section(section_), LanguageForm::kPopUp);
  const int width = ListWidth();
  ui.TxtEventTitle->setText(Q(event.title));
  const QMargins margins = card->layout()->contentsMargins();
  const int titleHeight =
      MeasureHeight(ui.TxtEventTitle, width - margins.left() - margins.right(), Q(event.title));
  ui.TxtEventTitle->setFixedHeight(std::max(titleHeight, ui.TxtEventTitle->sizeHint().height()));
  const QString allDay = LanguageStore::Text(
      LanguageStore::Instance().Section(QStringLiteral("Messages")),
      event.allDay != 0 ? QStringLiteral("MSG0908") : QStringLiteral("MSG0909"));
  const int height =
      ui.TxtEventTitle->height() +
      FillCardRows(card,
                   {{ui.RowEventStart, ui.LblEventStart, ui.TxtEventStart, Q(event.start), false},
                    {ui.RowEventEnd, ui.LblEventEnd, ui.TxtEventEnd, Q(event.end), false},
                    {ui.RowEventAllDay, ui.LblEventAllDay, ui.TxtEventAllDay, allDay, false},
                    {ui.RowEventLocation, ui.LblEventLocation, ui.TxtEventLocation,
                     Q(event.location), false},
                    {ui.RowEventCalendar, ui.LblEventCalendar, ui.TxtEventCalendar,
                     Q(event.calendar), false},
                    {ui.RowEventNotes, ui.LblEventNotes, ui.TxtEventNotes, Q(event.notes), false}},
                   width);
  ShowCard(list, card, width, height, event.deleted != 0);
}

// ---- conversations --------------------------------------------------------------------------

void CPreviewVrtWnd::AddHeader() {
  QListWidget* list = page_ui_->MessagesList;
  auto* header = new QLabel(QStringLiteral("-------------------- Messages --------------------"));
  header->setObjectName(QStringLiteral("MessagesHeader"));
  header->setAlignment(Qt::AlignCenter);
  Paint(header, kHeaderColour);
  auto* item = new QListWidgetItem(list);
  item->setSizeHint(QSize(ListWidth(), kHeaderHeight));
  list->setItemWidget(item, header);
}

QWidget* CPreviewVrtWnd::AddBubble(bool sent, const QString& caption, const QString& text,
                                   bool deleted) {
  QWidget* element;
  QLabel* time;
  CLabelExUI* bubble;
  if (sent) {
    Ui::MessagesElementSend ui;
    element = BuildForm(ui, nullptr);
    time = ui.LblTime;
    bubble = ui.LblContent;
  } else {
    Ui::MessagesElementRecv ui;
    element = BuildForm(ui, nullptr);
    time = ui.LblTime;
    bubble = ui.LblContent;
  }
  element->setObjectName(sent ? QStringLiteral("BubbleSent") : QStringLiteral("BubbleReceived"));
  time->setText(caption);
  bubble->setText(text);
  // The bubble's text stands inside its padding; set here, so that the measure and the label's
  // own wrapping agree (a style sheet's padding is not known before the bubble is shown).
  bubble->setStyleSheet(QStringLiteral("padding: 0px;"));
  bubble->SetTextPadding(QMargins(kBubblePadding, kBubblePadding, kBubblePadding, kBubblePadding));
  const int padX = 2 * kBubblePadding;
  const int padY = 2 * kBubblePadding;
  if (deleted) Paint(bubble, kDeletedColour);
  const QMargins outer = element->layout()->contentsMargins();
  const int available = ListWidth() - outer.left() - outer.right() - padX - kBubbleSlack;
  const QRect measured =
      bubble->fontMetrics().boundingRect(QRect(0, 0, std::max(1, available), kBubbleMaxHeight),
                                         Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
  const int blankLines =
      CountOf(text, QStringLiteral("\n\n")) + CountOf(text, QStringLiteral("\r\n\r\n"));
  const int textHeight = measured.height() + kBlankLineHeight * blankLines;
  bubble->setFixedSize(measured.width() + padX + 1, textHeight + padY);
  bubble->setProperty("textHeight", textHeight);
  const int height = outer.top() + time->sizeHint().height() + element->layout()->spacing() +
                     bubble->height() + outer.bottom();
  auto* item = new QListWidgetItem(page_ui_->MessagesList);
  item->setSizeHint(QSize(ListWidth(), height));
  page_ui_->MessagesList->setItemWidget(item, element);
  return element;
}

void CPreviewVrtWnd::ShowConversation(const std::vector<SmsMessage>& messages) {
  ShowPane(true, PreviewView::kList);
  page_ui_->MessagesList->clear();
  AddHeader();
  for (const SmsMessage& m : messages) {
    const bool sent = m.isFromMe != 0;
    const QString who = m.contactName.empty() ? Q(m.address) : Q(m.contactName);
    const QString caption = sent ? QStringLiteral("%1 Me:").arg(Q(m.date))
                                 : QStringLiteral("%1 %2:").arg(Q(m.date), who);
    AddBubble(sent, caption, Q(m.text), m.deleted != 0);
  }
}

void CPreviewVrtWnd::ShowChat(const std::vector<WaMessage>& messages) {
  ShowPane(true, PreviewView::kList);
  page_ui_->MessagesList->clear();
  AddHeader();
  for (const WaMessage& m : messages) {
    const bool sent = m.isFromMe != 0;
    const QString who = m.senderName.empty() ? Q(m.senderId) : Q(m.senderName);
    const QString caption = sent ? QStringLiteral("%1 Me:").arg(Q(m.date))
                                 : QStringLiteral("%1 %2:").arg(Q(m.date), who);
    AddBubble(sent, caption, Q(m.text), m.deleted != 0);
  }
}

}  // namespace qm
