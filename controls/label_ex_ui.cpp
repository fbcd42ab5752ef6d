#include "controls/label_ex_ui.h"

namespace qm {

CLabelExUI::CLabelExUI(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
}

void CLabelExUI::SetShowHtml(bool on) {
  setTextFormat(on ? Qt::RichText : Qt::PlainText);
}

void CLabelExUI::paintEvent(QPaintEvent* event) {
  if (text().isEmpty()) return;  // an empty bubble paints nothing, not even its frame
  // The palette already carries the normal and the disabled text colour; QLabel picks the one
  // that matches the enabled state.
  QLabel::paintEvent(event);
}

}  // namespace qm
