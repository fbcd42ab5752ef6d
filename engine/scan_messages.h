// The scan protocol: numbered messages the scan worker posts to whoever controls the scan.
#pragma once

#include "engine/scan_category.h"

namespace qm {

inline constexpr int kMsgStartScan = 1031;        // wParam: source kind
inline constexpr int kMsgRefreshTree = 1032;      // the backup is open, or a category found data
inline constexpr int kMsgSelectFirstNode = 1033;  // after 1032, once some category found data
inline constexpr int kMsgScanFinished = 1034;     // the scan ended, completed or stopped
inline constexpr int kMsgBackupOpened = 1035;     // wParam 0: opened; wParam 1: wrong password

inline constexpr int kOpenedParam = 0;
inline constexpr int kWrongPasswordParam = 1;

// Receives the worker's messages and notices. Every call comes from the worker thread and must
// not wait for the controlling thread: a GUI turns them into queued events, the command line
// prints them.
class ScanMessageSink {
 public:
  virtual ~ScanMessageSink() = default;
  virtual void Post(int message, int wParam) = 0;
  // The percentage shown (2 to 99), never smaller than the one before. Called with the scan's
  // pause lock held.
  virtual void ShowProgress(int /*percent*/) {}
  // The worker starts the step of `category`.
  virtual void CategoryStarted(ScanCategory /*category*/) {}
  // `category` found records and is published.
  virtual void CategoryPublished(ScanCategory /*category*/) {}
  // The source cannot be opened at all; the scan ends as stopped.
  virtual void SourceUnavailable() {}
};

}  // namespace qm
