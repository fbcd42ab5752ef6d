// CPreviewVrtWnd: the preview pane beside the result list ("PreviewVtrWnd"). The previews of
// pictures, notes, contacts and conversations are not part of the program yet: the pane stays
// hidden, and the scan page calls Clear when a scan starts.
#pragma once

#include "shell/base_vrt_wnd.h"

namespace Ui {
class PageScan;
}

namespace qm {

class CPreviewVrtWnd : public CBaseVrtWnd {
  Q_OBJECT

 public:
  CPreviewVrtWnd();
  // The pane's controls live in the scan page's form.
  void Attach(Ui::PageScan& page, CMainWnd* main);
  void Init();
  void Clear();              // a new scan starts: the pane is emptied and hidden
  void ShowPreparedMedia();  // 1027

 private:
  Ui::PageScan* page_ui_ = nullptr;
};

}  // namespace qm
