#include "pages/scan_event_sink.h"

#include <QMetaObject>

#include "pages/scan_page.h"
#include "shell/events.h"

namespace qm {

void ScanEventSink::Post(int message, int wParam) {
  PostQmEvent(main_, message, wParam);
}

void ScanEventSink::ShowProgress(int percent) {
  QMetaObject::invokeMethod(
      page_, [page = page_, percent] { page->OnProgress(percent); }, Qt::QueuedConnection);
}

void ScanEventSink::CategoryPublished(ScanCategory category) {
  // Queued before the worker's 1032, so the page has the category's rows when it relabels.
  QMetaObject::invokeMethod(
      page_, [page = page_, category] { page->OnCategoryPublished(category); },
      Qt::QueuedConnection);
}

void ScanEventSink::SourceUnavailable() {
  QMetaObject::invokeMethod(
      page_, [page = page_] { page->OnSourceUnavailable(); }, Qt::QueuedConnection);
}

}  // namespace qm
