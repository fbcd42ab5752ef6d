// CMenuWnd: the drop-down menu behind the header's "BtnAssist": help pages, the language
// submenu and Exit.
#pragma once

#include <QUrl>
#include <QWidget>
#include <functional>

namespace qm {

class CMainWnd;

// Where the language submenu opens for an entry at `entryTopLeft` (screen coordinates) that is
// `entryWidth` wide: to the right of the entry when the submenu fits there on `screen`, else to
// its left; never over the entry itself.
QPoint LanguageSubmenuPosition(const QPoint& entryTopLeft, int entryWidth, const QSize& submenu,
                               const QRect& screen);

class CMenuWnd : public QWidget {
  Q_OBJECT

 public:
  explicit CMenuWnd(CMainWnd* main);

  // Builds the menu from its skin, applies "MenuWnd", adds the language entries and shows it
  // with its top-left corner at `at` (screen coordinates). The menu deletes itself when it
  // closes.
  void Show(const QPoint& at);

  // Carries out a click on the element `name` and closes the menu.
  void OnItemClick(const QString& name);
  // Opens one of the pages beside the program; says where it lies when no browser starts.
  void OpenPage(const char* relative);

  // Opens a page; the default shows it in the desktop's browser. False when nothing could be
  // started. Tests replace it.
  static std::function<bool(const QUrl&)>& PageOpener();

 private:
  void AddLanguageEntries();
  void ShowLanguageSubmenu();

  CMainWnd* main_;
};

}  // namespace qm
