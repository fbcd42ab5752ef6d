// CBaseVrtWnd: the handler of one page of the main window. Each page builds its Designer form,
// keeps the generated Ui object and connects its controls' signals itself.
#pragma once

#include <QObject>
#include <QString>

#include "shell/language_store.h"

class QWidget;

namespace qm {

class CMainWnd;

class CBaseVrtWnd : public QObject {
  Q_OBJECT

 public:
  // `section`: the page's language section, applied in the page form.
  explicit CBaseVrtWnd(const QString& section);

  // Applies the page's section and fetches "Messages" again.
  virtual void ApplyLanguage();

  const QString& SectionName() const { return section_; }
  QWidget* Page() const { return page_; }

 protected:
  // Remembers the page's root widget and the main window.
  void Attach(QWidget* page, CMainWnd* main);
  // The text of a message id from "Messages".
  QString Message(const QString& id) const;

  QString section_;
  QWidget* page_ = nullptr;
  CMainWnd* main_ = nullptr;
  LanguageSection* messages_ = nullptr;
};

}  // namespace qm
