#include "shell/screenshots.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "controls/file_tree_ui.h"
#include "pages/decryption_wnd.h"
#include "results/print_wnd.h"
#include "results/recover_process_wnd.h"
#include "shell/assist_menu.h"
#include "shell/desktop_services.h"
#include "shell/events.h"
#include "shell/language_store.h"
#include "shell/main_wnd.h"
#include "shell/message_box.h"

namespace qm {
namespace {

using SC = ScanCategory;

void Settle(int ms = 0) {
  for (int i = 0; i < 5; ++i)
    QApplication::processEvents();
  if (ms > 0) {
    QThread::msleep(static_cast<unsigned long>(ms));
    QApplication::processEvents();
  }
}

bool WaitUntil(const std::function<bool()>& done, int ms) {
  for (int waited = 0; waited < ms; waited += 5) {
    if (done()) return true;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(5);
  }
  return done();
}

// True when the top `height` rows of `image` hold one colour only (sampled on a grid).
bool LooksBlank(const QImage& image, int height) {
  if (image.isNull()) return true;
  const QRgb first = image.pixel(image.width() / 2, std::min(height, image.height()) / 2);
  for (int y = 50; y < std::min(height, image.height()); y += 7)
    for (int x = 10; x < image.width() - 10; x += 7)
      if (image.pixel(x, y) != first) return false;
  return true;
}

// Runs `handler` on each modal window that opens while it lives.
class ModalWatcher {
 public:
  explicit ModalWatcher(std::function<void(QWidget*)> handler) : handler_(std::move(handler)) {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (busy_ || modal == nullptr || modal == last_ || !modal->isVisible()) return;
      last_ = modal;
      busy_ = true;
      handler_(modal);
      busy_ = false;
    });
    timer_.start();
  }

 private:
  std::function<void(QWidget*)> handler_;
  QTimer timer_;
  QPointer<QWidget> last_;
  bool busy_ = false;
};

// The screen around `widgets`, as a user sees it: pop-ups over their window.
QPixmap GrabScreen(std::initializer_list<const QWidget*> widgets) {
  QRect area;
  for (const QWidget* w : widgets) {
    if (w != nullptr && w->isVisible()) area |= w->frameGeometry();
  }
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                : QPixmap();
}

class Tour {
 public:
  explicit Tour(const QString& folder) : folder_(folder) {}
  int failures() const { return failures_; }

  void Wizard(CMainWnd& window);
  void Password(CMainWnd& window);
  void Scan(CMainWnd& window);
  void Results(CMainWnd& window);
  void Recover(CMainWnd& window);
  void Print(CMainWnd& window);
  void Boxes(CMainWnd& window);
  void LanguageMenu(CMainWnd& window, const QString& pick);
  void SetSuffix(const QString& suffix) { suffix_ = suffix; }
  void Shot(QWidget& widget, const QString& name) { Save(widget.grab(), name); }

 private:
  void Save(const QPixmap& shot, const QString& name) {
    if (shot.isNull() || !shot.save(QDir(folder_).filePath(name + suffix_ + ".png"))) {
      std::fprintf(stderr, "screenshot %s not written\n", qPrintable(name + suffix_));
      ++failures_;
    }
  }

  QString folder_;
  QString suffix_;
  int failures_ = 0;
};

void Tour::Wizard(CMainWnd& window) {
  window.SelectStep(1);
  Settle();
  Save(window.grab(), QStringLiteral("main_window"));
  window.SelectStep(2);
  Settle();
  Save(window.grab(), QStringLiteral("category_page"));
}

// The assist menu with its language submenu open; then, with `pick`, that language is chosen.
void Tour::LanguageMenu(CMainWnd& window, const QString& pick) {
  window.ShowAssistMenu();
  Settle(50);
  auto* menu = window.findChild<CMenuWnd*>();
  if (menu == nullptr) {
    ++failures_;
    return;
  }
  menu->OnItemClick(QStringLiteral("item_language"));
  Settle(100);
  auto* languages = menu->findChild<QMenu*>(QStringLiteral("menu_language"));
  Save(GrabScreen({&window, menu, languages}), QStringLiteral("assist_menu"));
  if (pick.isEmpty()) {
    if (languages) languages->close();
    menu->close();
    Settle();
    return;
  }
  for (QAction* action : languages ? languages->actions() : QList<QAction*>()) {
    if (action->objectName() == pick) action->trigger();
  }
  Settle(50);
}

void Tour::Password(CMainWnd& window) {
  CDecryptionWnd dialog;
  if (!dialog.Init(&window, 550, 270)) {
    ++failures_;
    return;
  }
  dialog.show();
  Settle();
  dialog.ui().EditPassword->setText(QStringLiteral("correct horse"));
  Settle();
  Save(dialog.grab(), QStringLiteral("password_dialog"));
  dialog.hide();
}

// Starts a scan of the first listed backup and pictures it while it runs: once the backup is
// open (the worker then waits a moment before it goes on), and paused when the first category
// has its results.
void Tour::Scan(CMainWnd& window) {
  CScanVrtWnd& scan = window.ScanPage();
  window.SelectStep(1);
  window.BackupPage().Next();
  window.SelectStep(2);
  window.CategoryPage().SelectAll(true);
  bool ended = false;
  const QMetaObject::Connection connection =
      QObject::connect(&scan, &CScanVrtWnd::scanEnded, [&ended] { ended = true; });
  window.CategoryPage().Next();
  WaitUntil([&] { return window.Frame().MainTabPage->currentIndex() == 1 || ended; }, 60000);
  Settle();  // the page's layout, while the worker waits a moment after opening the backup
  Save(window.grab(), QStringLiteral("scan_running"));
  WaitUntil([&] { return scan.Tree().FirstShownNode() != nullptr || ended; }, 60000);
  if (!ended) {
    scan.Pause();
    Settle(100);
    Save(window.grab(), QStringLiteral("scan_paused"));
    scan.Pause();  // resume
  }
  WaitUntil([&] { return ended; }, 600000);
  QObject::disconnect(connection);
  Settle(50);
}

void Tour::Results(CMainWnd& window) {
  CScanVrtWnd& scan = window.ScanPage();
  Ui::PageScan& page = scan.ui();
  for (size_t i = 0; i < kScanCategoryCount; ++i) {
    const auto category = static_cast<SC>(i);
    QTreeWidgetItem* node = scan.Tree().Node(category);
    if (node == nullptr || node->isHidden()) continue;
    page.NodeTree->setCurrentItem(node);
    Settle();
    const QString name = QString::fromLatin1(CategoryName(category).data(),
                                             static_cast<qsizetype>(CategoryName(category).size()));
    Save(window.grab(), QStringLiteral("result_") + name);
    // Notes of the Notes app's store: one with a table, a locked one, one in Recently Deleted.
    if (category == SC::kNotes) {
      const auto& model = scan.List().model();
      const std::pair<const char*, const char*> wanted[] = {
          {"Packing for Lisbon", "result_notes_table"},
          {"Bank PINs", "result_notes_locked"},
          {"Old idea", "result_notes_recently_deleted"}};
      for (const auto& [title, shot] : wanted) {
        for (int row = 0; row < model.rowCount(); ++row) {
          if (model.index(row, 1).data().toString() != QLatin1String(title)) continue;
          page.DataList->setCurrentIndex(model.index(row, 1));
          Settle();
          Save(window.grab(), QLatin1String(shot));
          break;
        }
      }
    }
    if (category == SC::kAppPhotos && scan.List().model().rowCount() > 0) {
      emit page.DataList->doubleClicked(scan.List().model().index(0, 1));
      Settle();
      Save(window.grab(), QStringLiteral("result_app_photos_folder"));
    }
    if (QTreeWidgetItem* deleted = scan.Tree().DeletedNode(category);
        deleted && !deleted->isHidden() && category == SC::kMessages) {
      page.NodeTree->setCurrentItem(deleted);
      Settle();
      Save(window.grab(), QStringLiteral("result_messages_deleted"));
    }
  }
  if (QTreeWidgetItem* calls = scan.Tree().Node(SC::kCallHistory)) {
    page.NodeTree->setCurrentItem(calls);
    page.OptOnOffFilter->setChecked(true);
    Settle();
    Save(window.grab(), QStringLiteral("result_call_history_filtered"));
    page.OptOnOffFilter->setChecked(false);
    Settle();
  }
}

// A recover run of one photo and the notes into a folder where the photo cannot go (a file
// stands where its folder would be): the window at the end of the run, details shown.
void Tour::Recover(CMainWnd& window) {
  CScanVrtWnd& scan = window.ScanPage();
  CFileTreeUI* tree = scan.ui().NodeTree;
  QTreeWidgetItem* photos = scan.Tree().Node(SC::kCameraRoll);
  QTreeWidgetItem* notes = scan.Tree().Node(SC::kNotes);
  if (photos == nullptr || notes == nullptr) {
    ++failures_;
    return;
  }
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    tree->SetNodeChecked(tree->topLevelItem(i), false);
  tree->SetNodeChecked(notes, true);
  tree->setCurrentItem(photos);
  Settle();
  ResultListModel& model = scan.List().model();
  model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole);
  Settle();
  Save(window.grab(), QStringLiteral("result_ticked"));

  QTemporaryDir destination;
  QFile blocker(destination.path() + QStringLiteral("/Camera Roll"));
  blocker.open(QIODevice::WriteOnly);
  blocker.close();
  const FolderPickerFn desktop = FolderPicker();
  FolderPicker() = [&](QWidget*, const QString&) { return destination.path(); };
  ModalWatcher watcher([this](QWidget* modal) {
    auto* recover = qobject_cast<CRecoverProcessWnd*>(modal);
    if (recover == nullptr) return;
    WaitUntil([&] { return recover->Finished(); }, 600000);
    recover->ui().DetailBtn->click();
    Settle(100);
    Save(recover->grab(), QStringLiteral("recover_window"));
    recover->ui().FinishBtn->click();
  });
  scan.Recover();
  FolderPicker() = desktop;
  Settle();
}

// The print window over the first conversation, once its page script has answered.
void Tour::Print(CMainWnd& window) {
  CScanVrtWnd& scan = window.ScanPage();
  CFileTreeUI* tree = scan.ui().NodeTree;
  QTreeWidgetItem* messages = scan.Tree().Node(SC::kMessages);
  if (messages == nullptr || messages->isHidden()) {
    ++failures_;
    return;
  }
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    tree->SetNodeChecked(tree->topLevelItem(i), false);
  tree->setCurrentItem(messages);
  Settle();
  ResultListModel& model = scan.List().model();
  model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole);
  Settle();
  // The web view's own window stands in front of the modal list, so the window is looked for
  // among the top-level widgets.
  QTimer watcher;
  watcher.setInterval(20);
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* print = qobject_cast<CPrintWnd*>(top);
      if (print == nullptr || !print->isVisible()) continue;
      watcher.stop();
      if (!WaitUntil([&] { return print->PageReady(); }, 60000)) ++failures_;
      // The web view paints its first frame a while after the script answers (later still on
      // the engine's first start): the picture is taken once the page shows more than one colour.
      QPixmap shot;
      for (int tries = 0; tries < 40; ++tries) {
        Settle(250);
        shot = GrabScreen({print});
        if (!LooksBlank(shot.toImage(), print->height() - 80)) break;
      }
      Save(shot, QStringLiteral("print_window"));
      print->ui().closebtn->click();
      return;
    }
  });
  watcher.start();
  scan.Print();
  Settle();
}

void Tour::Boxes(CMainWnd& window) {
  LanguageSection& messages = LanguageStore::Instance().Section(QStringLiteral("Messages"));
  const struct {
    MessageBoxKind kind;
    const char* file;
    const char* id;
  } boxes[] = {{MessageBoxKind::kError, "messagebox_error", "MSG1104"},
               {MessageBoxKind::kConfirm, "messagebox_confirm", "MSG0510"},
               {MessageBoxKind::kInformation, "messagebox_information", "MSG0302"},
               {MessageBoxKind::kWarning, "messagebox_warning", "MSG0511"},
               {MessageBoxKind::kQuestion, "messagebox_question", "MSG0508"}};
  for (const auto& b : boxes) {
    CMessageBox box(b.kind);
    if (!box.Init(&window, 550, 200)) {
      ++failures_;
      return;
    }
    box.SetTitle(LanguageStore::Text(messages, MessageBoxDefaultTitleId(b.kind)));
    box.SetMessage(LanguageStore::Text(messages, QString::fromLatin1(b.id)));
    box.show();
    Settle();
    Save(box.grab(), QString::fromLatin1(b.file));
    box.hide();
  }
}

// One pass in the current language.
void Pass(Tour& tour, CMainWnd& window) {
  tour.Wizard(window);
  tour.Password(window);
  tour.Boxes(window);
  if (window.BackupPage().Backups().empty()) {
    std::fprintf(stderr, "no backup found: the scan pictures are left out\n");
    return;
  }
  tour.Scan(window);
  tour.Results(window);
  tour.Recover(window);
  tour.Print(window);
}

}  // namespace

int TakeScreenshots(const QString& folder) {
  QDir().mkpath(folder);
  LanguageStore& store = LanguageStore::Instance();
  const QString before = store.CurrentLanguage();
  store.SetLanguage(QStringLiteral("English"));
  Tour tour(folder);
  {
    CMainWnd window;
    if (!window.Create()) return 1;
    window.show();
    Settle();
    Pass(tour, window);
    // The live switch: the menu with its submenu, then the pages in German at once, the
    // category page reached through "Select" among them.
    tour.LanguageMenu(window, QString());
    window.ShowWizard();
    window.SelectStep(2);
    Settle();
    tour.SetSuffix(QStringLiteral("_de"));
    tour.LanguageMenu(window, QStringLiteral("German"));
    window.SelectStep(2);
    Settle();
    tour.Shot(window, QStringLiteral("language_switched"));
  }
  // The rest in German, from a fresh start.
  {
    CMainWnd window;
    if (!window.Create()) return 1;
    window.show();
    Settle();
    Pass(tour, window);
    tour.LanguageMenu(window, QString());
  }
  store.SetLanguage(before);
  return tour.failures() == 0 ? 0 : 1;
}

}  // namespace qm
