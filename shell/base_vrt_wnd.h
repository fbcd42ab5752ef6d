// CBaseVrtWnd: the handler of one page of the main window. The main window routes every
// notification from controls inside the page to it.
#pragma once

#include <QObject>
#include <QString>

#include "shell/language_store.h"

class QWidget;

namespace qm {

class CMainWnd;

// A notification from a control: its type ("click", "selectchanged", ...) and the sender's
// name.
struct TNotify {
  QString type;
  QString sender;
};

class CBaseVrtWnd : public QObject {
  Q_OBJECT

 public:
  // `section`: the page's language section, applied in the page form.
  explicit CBaseVrtWnd(const QString& section);

  // Gives the handler the page's control tree and the main window.
  void Attach(QWidget* page, CMainWnd* main);

  // Applies the page's section and fetches "Messages" again.
  virtual void ApplyLanguage();
  virtual void Notify(const TNotify& notify);

  const QString& SectionName() const { return section_; }
  QWidget* Page() const { return page_; }

 protected:
  // Control of the page, or of the whole main window when the page has none of that name.
  template <typename T = QWidget>
  T* Control(const QString& name) const;

  // The text of a message id from "Messages".
  QString Message(const QString& id) const;

  QString section_;
  QWidget* page_ = nullptr;
  CMainWnd* main_ = nullptr;
  LanguageSection* messages_ = nullptr;

 private:
  QObject* FindAnywhere(const QString& name) const;
};

template <typename T>
T* CBaseVrtWnd::Control(const QString& name) const {
  return qobject_cast<T*>(FindAnywhere(name));
}

}  // namespace qm
