// Preparing a media item for the preview: the file is copied out of the backup into this
// instance's preview folder, at once when it is small, behind CPreviewProcessWnd (progress and
// cancel) when it is larger than 64 KiB. The temporary file's name tells the preview kind; the
// pane is then told with 1027 (never after a cancel).
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "results/media_players.h"
#include "results/preview_pane.h"
#include "shell/pop_up_wnd.h"
#include "ui_PreviewProcessWnd.h"

namespace qm {

// Files larger than this are copied behind the pop-up.
inline constexpr uint64_t kPreviewPopUpAbove = 0x10000;
inline constexpr int kPreviewProcessWidth = 500;
inline constexpr int kPreviewProcessHeight = 200;

// The kind of a prepared file by its temporary name: the text after its last ".", lower-cased,
// found in "jpg", "wav" or "avi" (in this order). A name without "." has no kind.
PreviewKind PreviewKindOf(const std::u16string& tempName);

// Prepares the pane's current item (PreparingPath/PreparingName): ends the players, copies the
// file and posts 1027 to `main`. False when the copy was cancelled (nothing posted) or failed.
bool PrepareMedia(CPreviewVrtWnd& pane, QObject* main);

class CPreviewProcessWnd : public CPopUpWnd {
  Q_OBJECT

 public:
  CPreviewProcessWnd(IPhoneRecoveryParse* source, std::u16string path, std::u16string name);
  ~CPreviewProcessWnd() override;  // a copy still going is cancelled and waited for

  Ui::PreviewProcessWnd& ui() { return ui_; }
  // After the modal run: the copy's code and the temporary file.
  int CopyResult() const { return copyResult_; }
  const std::u16string& TempFile() const { return tempFile_; }

  void reject() override;  // Escape and the window manager's close: the cancel procedure

 protected:
  QWidget* BuildSkin(QWidget* parent) override;
  void OnWindowInit() override;
  void OnClick(const QString& sender) override;

 private:
  static int Progress(void* user, int percent);
  void Copy();
  void ShowPercent(int percent);
  void CancelProcedure();

  Ui::PreviewProcessWnd ui_;
  IPhoneRecoveryParse* source_;
  std::u16string path_;
  std::u16string name_;
  std::u16string tempFile_;
  int copyResult_ = 0;
  std::thread worker_;
  std::mutex lock_;  // held by the cancel question: the copy halts at its next report
  std::atomic<bool> cancel_{false};
  std::atomic<bool> done_{true};
};

}  // namespace qm
