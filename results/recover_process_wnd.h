// CRecoverProcessWnd: the modal window of a recover run. It starts the core recover worker on a
// thread of its own and shows what it does: the file being written, the progress, the counters
// (MSG1101, MSG1102) and a details list in which failures stand in red at the top. Cancel (the
// button, the close button or Escape) asks first (MSG1103) and halts the run while it asks. A
// missing document template stops the run before it starts (MSG1104).
//
// The worker never touches a widget: its reports are collected under a small lock and a timer on
// the GUI thread moves them onto the controls.
#pragma once

#include <QTimer>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "results/export/recover_run.h"
#include "results/recover_details_model.h"
#include "shell/pop_up_wnd.h"
#include "ui_RecoverProcessWnd.h"

namespace qm {

inline constexpr int kRecoverWidth = 770;
inline constexpr int kRecoverHeight = 700;

class CRecoverProcessWnd : public CPopUpWnd, private RecoverObserver {
  Q_OBJECT

 public:
  // `input` names the source, the selection, the containers and the destination folder.
  explicit CRecoverProcessWnd(RecoverInput input);
  ~CRecoverProcessWnd() override;  // a run still going is cancelled and waited for

  Ui::RecoverProcessWnd& ui() { return ui_; }
  RecoverDetailsModel& details() { return details_; }
  // The run, once started (null before and when it could not start).
  const RecoverRun* run() const { return run_.get(); }
  bool Finished() const { return shownFinished_; }

  void reject() override;  // the window manager's close: the cancel procedure

 protected:
  QWidget* BuildSkin(QWidget* parent) override;
  void OnWindowInit() override;
  void OnClick(const QString& sender) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Start();
  bool TemplatesPresent() const;
  void CancelProcedure();
  void Drain();
  void ShowFinished();
  void ToggleDetails();
  void WidenStatusColumn(const QString& status);

  // RecoverObserver, on the worker thread with the run's lock held.
  void OnProgress(const RecoverProgress& progress) override;
  void OnDetail(const RecoverDetail& detail) override;
  void OnFinished(int result) override;

  Ui::RecoverProcessWnd ui_;
  RecoverInput input_;
  std::unique_ptr<RecoverRun> run_;
  std::thread worker_;
  QTimer timer_;
  RecoverDetailsModel details_;
  bool shownFinished_ = false;

  std::mutex pendingLock_;  // guards the three below
  RecoverProgress latest_;
  std::vector<RecoverDetail> pending_;
  bool runEnded_ = false;
};

}  // namespace qm
