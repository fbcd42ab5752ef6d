#include "shell/base_vrt_wnd.h"

#include <QWidget>

#include "shell/apply_language.h"
#include "shell/main_wnd.h"

namespace qm {

CBaseVrtWnd::CBaseVrtWnd(const QString& section) : section_(section) {}

void CBaseVrtWnd::Attach(QWidget* page, CMainWnd* main) {
  page_ = page;
  main_ = main;
}

void CBaseVrtWnd::ApplyLanguage() {
  ApplyLanguageSection(page_, LanguageStore::Instance().Section(section_), LanguageForm::kPage);
  messages_ = &LanguageStore::Instance().Section(QStringLiteral("Messages"));
}

void CBaseVrtWnd::Notify(const TNotify&) {}

QString CBaseVrtWnd::Message(const QString& id) const {
  LanguageSection& messages =
      messages_ ? *messages_ : LanguageStore::Instance().Section(QStringLiteral("Messages"));
  return LanguageStore::Text(messages, id);
}

QObject* CBaseVrtWnd::FindAnywhere(const QString& name) const {
  QObject* found = page_ ? page_->findChild<QObject*>(name) : nullptr;
  if (found == nullptr && main_ != nullptr) found = main_->findChild<QObject*>(name);
  return found;
}

}  // namespace qm
