#include "results/preview_pane.h"

#include "ui_PageScan.h"

namespace qm {

CPreviewVrtWnd::CPreviewVrtWnd() : CBaseVrtWnd(QStringLiteral("PreviewProcessWnd")) {}

void CPreviewVrtWnd::Attach(Ui::PageScan& page, CMainWnd* main) {
  page_ui_ = &page;
  CBaseVrtWnd::Attach(page.PreviewLayout, main);
}

void CPreviewVrtWnd::Init() {
  ApplyLanguage();
  Clear();
}

void CPreviewVrtWnd::Clear() {
  if (page_ui_ == nullptr) return;
  page_ui_->PreviewEdit->clear();
  page_ui_->MessagesList->clear();
  page_ui_->SwitchLayout->hide();
  page_ui_->PreviewLayout->hide();
}

void CPreviewVrtWnd::ShowPreparedMedia() {}

}  // namespace qm
