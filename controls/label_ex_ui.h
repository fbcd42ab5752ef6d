// CLabelExUI: a label for message bubbles: text inset by its padding, plain or formatted.
#pragma once

#include <QLabel>

namespace qm {

class CLabelExUI : public QLabel {
  Q_OBJECT
  Q_PROPERTY(bool showHtml READ ShowHtml WRITE SetShowHtml)
  Q_PROPERTY(QMargins textPadding READ TextPadding WRITE SetTextPadding)

 public:
  explicit CLabelExUI(QWidget* parent = nullptr);

  // On: the text is drawn as formatted text (HTML); off: as plain text.
  void SetShowHtml(bool on);
  bool ShowHtml() const { return textFormat() == Qt::RichText; }

  // Margins between the control's edge and its text.
  void SetTextPadding(const QMargins& padding) { setContentsMargins(padding); }
  QMargins TextPadding() const { return contentsMargins(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace qm
