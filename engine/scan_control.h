// The state shared by the thread that controls a scan and the scan worker: the end flag, the
// stop request, the pause lock and the percentage shown.
#pragma once

#include <atomic>
#include <mutex>

#include "platform/thread_annotations.h"

#include "engine/scan_messages.h"

namespace qm {

class ScanControl {
 public:
  explicit ScanControl(ScanMessageSink* sink) : sink_(sink) {}
  ScanControl(const ScanControl&) = delete;
  ScanControl& operator=(const ScanControl&) = delete;

  // --- controlling thread ---

  // Readies the state for a new scan before its worker starts: not finished, no stop request,
  // nothing shown. Resetting here rather than on the worker keeps a stop given right after the
  // start from being lost.
  void PrepareScan();
  // Holds the pause lock: the worker blocks at its next progress report. Pause while paused and
  // Resume while not paused do nothing.
  // (The lock outlives the call, which the analysis cannot follow.)
  void Pause() NO_THREAD_SAFETY_ANALYSIS;
  void Resume() NO_THREAD_SAFETY_ANALYSIS;
  bool paused() const { return paused_; }
  // Asks the worker to stop at its next progress report, ending a pause. Does not wait.
  void RequestStop() NO_THREAD_SAFETY_ANALYSIS;
  // Waits, 50 milliseconds at a time, until the worker has ended.
  void WaitFinished() const;
  bool finished() const { return scanFinished.load(std::memory_order_acquire) != 0; }

  // --- worker thread ---

  // The progress callback; `user` is the ScanControl. Waits while the scan is paused; answers 2
  // once a stop is requested, else 0. Values that do not exceed the last one shown are ignored;
  // 1 (the backup is open) posts 1035 and shows as 2; values of 100 or more show as 99.
  static int ProgressCallback(void* user, int value);
  int OnProgress(int value);
  // Marks the source as unusable: the stop flag is set so the scan ends as stopped.
  void MarkStopped();
  // Stores the scan's result and marks the worker as ended.
  void FinishScan(int result);

  ScanMessageSink* sink() const { return sink_; }
  int lastResult() const { return lastResult_.load(std::memory_order_acquire); }

  std::atomic<int> scanFinished{1};             // 0 while a worker runs
  Mutex pauseLock;                              // held by the controlling thread while paused
  int stopRequested GUARDED_BY(pauseLock) = 0;  // a stop was asked for
  int progressValue GUARDED_BY(pauseLock) = 0;  // the last percentage shown

 private:
  ScanMessageSink* sink_;
  bool paused_ = false;  // controlling thread only
  std::atomic<int> lastResult_{0};
};

}  // namespace qm
