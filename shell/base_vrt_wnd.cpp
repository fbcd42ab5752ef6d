#include "shell/base_vrt_wnd.h"

#include <QWidget>

#include "shell/apply_language.h"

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

QString CBaseVrtWnd::Message(const QString& id) const {
  LanguageSection& messages =
      messages_ ? *messages_ : LanguageStore::Instance().Section(QStringLiteral("Messages"));
  return LanguageStore::Text(messages, id);
}

}  // namespace qm
