#include "controls/button_gif_ui.h"

#include <QImageReader>
#include <QPainter>
#include <QTimerEvent>

namespace qm {
namespace {

constexpr int kDefaultFrameDelayMs = 100;  // for frames that state no delay
constexpr int kMaxFrames = 1000;           // a GIF with more frames is cut there

}  // namespace

CButtonGifUI::CButtonGifUI(QWidget* parent) : QPushButton(parent) {
  setFlat(true);
}

CButtonGifUI::~CButtonGifUI() {
  KillTimer();
}

bool CButtonGifUI::SetNormalGifFile(const QString& path) {
  KillTimer();
  frames_.clear();
  position_ = 0;
  advance_ = false;
  currentDelay_ = 0;
  gifFile_ = path;
  QImageReader reader(path);
  reader.setDecideFormatFromContent(true);
  while (static_cast<int>(frames_.size()) < kMaxFrames) {
    QImage image = reader.read();
    if (image.isNull()) break;
    int delay = reader.nextImageDelay();
    frames_.push_back(Frame{image, delay > 0 ? delay : kDefaultFrameDelayMs});
    if (!reader.canRead()) break;
  }
  update();
  return !frames_.empty();
}

void CButtonGifUI::StartAnimation() {
  if (frames_.empty()) return;
  advance_ = true;
  RestartTimer(frames_[position_].delayMs);
}

void CButtonGifUI::StopAnimation() {
  advance_ = false;
  KillTimer();
  update();
}

void CButtonGifUI::setVisible(bool visible) {
  if (!visible) KillTimer();
  QPushButton::setVisible(visible);
}

void CButtonGifUI::RestartTimer(int delayMs) {
  KillTimer();
  timerId_ = startTimer(delayMs);
  currentDelay_ = delayMs;
}

void CButtonGifUI::KillTimer() {
  if (timerId_ != 0) killTimer(timerId_);
  timerId_ = 0;
}

void CButtonGifUI::timerEvent(QTimerEvent* event) {
  if (event->timerId() != timerId_) {
    QPushButton::timerEvent(event);
    return;
  }
  advance_ = true;
  update();
}

void CButtonGifUI::paintEvent(QPaintEvent* event) {
  if (frames_.empty()) {
    QPushButton::paintEvent(event);
    return;
  }
  if (advance_) {
    advance_ = false;
    position_ = (position_ + 1) % static_cast<int>(frames_.size());
  }
  const Frame& frame = frames_[position_];
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(rect(), frame.image);
  if (timerId_ != 0 && frame.delayMs != currentDelay_) RestartTimer(frame.delayMs);
}

}  // namespace qm
