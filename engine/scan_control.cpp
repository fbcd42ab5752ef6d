#include "engine/scan_control.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/status.h"

namespace qm {
namespace {

// Time the controlling side gets to switch to its scanning view once the backup is open.
constexpr auto kOpenedPause = std::chrono::milliseconds(100);
constexpr auto kFinishPoll = std::chrono::milliseconds(50);

}  // namespace

void ScanControl::PrepareScan() {
  MutexLock lock(pauseLock);
  stopRequested = 0;
  progressValue = 0;
  lastResult_.store(0, std::memory_order_release);
  scanFinished.store(0, std::memory_order_release);
}

void ScanControl::Pause() {
  if (paused_) return;
  pauseLock.lock();
  paused_ = true;
}

void ScanControl::Resume() {
  if (!paused_) return;
  paused_ = false;
  pauseLock.unlock();
}

void ScanControl::RequestStop() {
  if (!paused_) pauseLock.lock();
  paused_ = false;
  stopRequested = 1;
  pauseLock.unlock();
}

void ScanControl::WaitFinished() const {
  while (!finished())
    std::this_thread::sleep_for(kFinishPoll);
}

int ScanControl::ProgressCallback(void* user, int value) {
  return static_cast<ScanControl*>(user)->OnProgress(value);
}

int ScanControl::OnProgress(int value) {
  MutexLock lock(pauseLock);
  if (stopRequested != 0) return kStopped;
  if (value <= progressValue) return 0;
  if (value == 1) {
    if (sink_ != nullptr) sink_->Post(kMsgBackupOpened, kOpenedParam);
    std::this_thread::sleep_for(kOpenedPause);
  }
  // Steps beyond the last percent stay at 99 without showing it again.
  const int shown = std::clamp(value, 2, 99);
  if (shown == progressValue) return 0;
  progressValue = shown;
  if (sink_ != nullptr) sink_->ShowProgress(progressValue);
  return 0;
}

void ScanControl::MarkStopped() {
  MutexLock lock(pauseLock);
  stopRequested = 1;
}

void ScanControl::FinishScan(int result) {
  lastResult_.store(result, std::memory_order_release);
  scanFinished.store(1, std::memory_order_release);
}

}  // namespace qm
