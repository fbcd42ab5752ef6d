// The custom events through which the scan worker, the pages and the menus drive the main
// window. Their numbers are those of the scan protocol; each carries two integer parameters.
#pragma once

#include <QEvent>
#include <cstdint>

namespace qm {

enum QmEventType : int {
  kEventPreviewReady = 1027,     // the preview file is prepared: show it
  kEventLanguageChanged = 1030,  // re-apply every text
  kEventStartScan = 1031,        // wParam 1: scan the selected local backup
  kEventRefreshTree = 1032,      // refresh the category tree's counts
  kEventSelectFirstNode = 1033,  // select the first category node when no row is current
  kEventScanFinished = 1034,     // the scan has ended
  kEventScanState = 1035,        // wParam 0: show the scan page; 1: the backup needs a password
  kEventPrintReady = 1036,       // the print page is written: show it
};

class QmEvent : public QEvent {
 public:
  QmEvent(int type, intptr_t wParam = 0, intptr_t lParam = 0)
      : QEvent(static_cast<QEvent::Type>(type)), wParam_(wParam), lParam_(lParam) {}
  intptr_t wParam() const { return wParam_; }
  intptr_t lParam() const { return lParam_; }

 private:
  intptr_t wParam_;
  intptr_t lParam_;
};

// Posts event `type` with its parameters to `receiver` (safe from any thread).
void PostQmEvent(QObject* receiver, int type, intptr_t wParam = 0, intptr_t lParam = 0);

}  // namespace qm
