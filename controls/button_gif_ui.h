// CButtonGifUI: a button that plays an animated GIF in place of its face.
#pragma once

#include <QImage>
#include <QPushButton>
#include <vector>

namespace qm {

class CButtonGifUI : public QPushButton {
  Q_OBJECT
  Q_PROPERTY(QString normalGifFile READ NormalGifFile WRITE SetNormalGifFile)

 public:
  explicit CButtonGifUI(QWidget* parent = nullptr);
  ~CButtonGifUI() override;

  // Loads and decodes the animation (a resource or file path). An earlier animation is stopped
  // and dropped first. A file that cannot be decoded leaves the button without an animation:
  // it then paints as a plain button. Returns true when frames were decoded.
  bool SetNormalGifFile(const QString& path);
  QString NormalGifFile() const { return gifFile_; }

  // Starts (or restarts) the animation timer with the current frame's delay.
  void StartAnimation();
  // Stops the animation timer; the current frame stays on screen.
  void StopAnimation();

  void setVisible(bool visible) override;  // hiding stops the animation timer

  bool HasAnimation() const { return !frames_.empty(); }
  bool IsAnimating() const { return timerId_ != 0; }
  int CurrentFrame() const { return position_; }
  int CurrentDelay() const { return currentDelay_; }
  int FrameCount() const { return static_cast<int>(frames_.size()); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  struct Frame {
    QImage image;
    int delayMs;
  };
  void RestartTimer(int delayMs);
  void KillTimer();

  QString gifFile_;
  std::vector<Frame> frames_;
  int position_ = 0;
  bool advance_ = false;
  int currentDelay_ = 0;
  int timerId_ = 0;
};

}  // namespace qm
