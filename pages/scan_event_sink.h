// The scan worker's messages, carried to the GUI thread: the numbered messages become queued
// events of the main window, the progress and the published categories queued calls on the scan
// page. Nothing here waits for the GUI thread, so the worker never blocks on the window.
#pragma once

#include <QPointer>

#include "engine/scan_messages.h"

class QObject;

namespace qm {

class CScanVrtWnd;

class ScanEventSink : public ScanMessageSink {
 public:
  ScanEventSink(QObject* mainWindow, CScanVrtWnd* page) : main_(mainWindow), page_(page) {}

  void Post(int message, int wParam) override;
  void ShowProgress(int percent) override;
  void CategoryPublished(ScanCategory category) override;
  void SourceUnavailable() override;

 private:
  QObject* main_;
  CScanVrtWnd* page_;
};

}  // namespace qm
