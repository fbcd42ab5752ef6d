// CPrintWnd: the print window. A build thread writes one HTML page from the ticked records of
// one category (the print template around the category's print content) into this instance's
// private work folder, while the window shows its loading tab; the page is then shown in a web
// view, whose script's "Init" is called on a timer until it answers. Print, Print Preview and Save
// as PDF print the page as the web engine lays it out. Closing while the page is being built asks
// first (MSG0903) and closes with 2; closing once the page is built closes with 1.
#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "engine/scan_category.h"
#include "shell/pop_up_wnd.h"
#include "ui_PrintWnd.h"

class QPrinter;
class QWebEngineView;

namespace qm {

class ResultSet;

inline constexpr int kPrintWidth = 800;
inline constexpr int kPrintHeight = 600;
inline constexpr int kPrintInitIntervalMs = 100;

// Builds the content of one page; returns 0, or 2 once `cancel` was seen set. Runs on the build
// thread.
using PrintContentFn = std::function<int(const std::atomic<bool>& cancel, std::string& out)>;

// What one print shows.
struct PrintRequest {
  const ResultSet* results = nullptr;  // read by the build thread; unchanged while it runs
  ScanCategory category = ScanCategory::kMessages;
  bool deletedOnly = false;  // the tree's "D" node was selected
  QString templateFile;      // the page template with "{|content|}"
  QString pageFile;          // where the page is written (this instance's own folder)
  QString heading;           // handed to the page script's "Init"
  PrintContentFn content;    // empty: the category's print content from `results`
};

// The page's two halves around the template's first "{|content|}". A template that cannot be
// read gives two empty halves; one without the placeholder is all header.
struct PrintTemplate {
  std::string header;
  std::string tail;
};
PrintTemplate LoadPrintTemplate(const QString& file);

class CPrintWnd : public CPopUpWnd {
  Q_OBJECT

 public:
  explicit CPrintWnd(PrintRequest request);
  ~CPrintWnd() override;  // a build still going is cancelled and waited for

  Ui::PrintWnd& ui() { return ui_; }
  QWebEngineView* View() const { return view_; }
  // The build's result: 0, 2 when cancelled, or the error code of writing the page file.
  int BuildResult() const { return buildResult_; }
  bool Built() const { return done_ && !cancel_; }
  // The page script's "Init" has answered.
  bool PageReady() const { return pageReady_; }
  const QString& PageFile() const { return request_.pageFile; }

  // Prints the shown page into the PDF file `path`; pdfSaved follows.
  void SavePdf(const QString& path);
  // Prints the shown page on `printer`, returning once it has been printed.
  bool PrintOn(QPrinter* printer);

  void reject() override;  // Escape and the window manager's close: the cancel procedure

 signals:
  void pageShown();  // the page's script answered "Init"
  void pdfSaved(const QString& path, bool success);

 protected:
  QWidget* BuildSkin(QWidget* parent) override;
  void OnWindowInit() override;
  void OnClick(const QString& sender) override;

 private:
  void Build();
  int WritePage(const std::string& content);
  void ShowPage();
  void CallInit();
  void CancelProcedure();
  void PrintWithDialog();
  void PrintPreview();
  void AskAndSavePdf();
  void WidenButtons();

  Ui::PrintWnd ui_;
  PrintRequest request_;
  PrintTemplate template_;
  QWebEngineView* view_ = nullptr;
  QTimer initTimer_;
  bool initPending_ = false;  // an "Init" call has not answered yet
  bool pageReady_ = false;
  bool printing_ = false;
  int buildResult_ = 0;
  std::thread worker_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> done_{true};
};

}  // namespace qm
