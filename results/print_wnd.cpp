#include "results/print_wnd.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>
#include <QWebEngineView>
#include <cerrno>

#include "platform/status.h"
#include "results/print_content.h"
#include "shell/message_box.h"
#include "shell/skin_loader.h"

namespace qm {
namespace {

constexpr int kBoxWidth = 550;
constexpr int kBoxHeight = 200;
constexpr int kButtonMinWidth = 130;
constexpr qreal kPdfMarginMm = 15;
constexpr char kPlaceholder[] = "{|content|}";

QString Messages(const char* id) {
  return LanguageStore::Text(LanguageStore::Instance().Section(QStringLiteral("Messages")),
                             QString::fromLatin1(id));
}

// "Init" called with `heading` as its one string argument; the call answers true once it ran,
// false while the page has no "Init" yet (still loading).
QString InitCall(const QString& heading) {
  const QByteArray array = QJsonDocument(QJsonArray{heading}).toJson(QJsonDocument::Compact);
  // "[...]" without its brackets is the string literal.
  return QStringLiteral("typeof Init === \"function\" ? (Init(%1), true) : false")
      .arg(QString::fromUtf8(array.mid(1, array.size() - 2)));
}

QPageLayout PdfLayout() {
  return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                     QMarginsF(kPdfMarginMm, kPdfMarginMm, kPdfMarginMm, kPdfMarginMm),
                     QPageLayout::Millimeter);
}

}  // namespace

PrintTemplate LoadPrintTemplate(const QString& file) {
  PrintTemplate parts;
  QFile source(file);
  if (!source.open(QIODevice::ReadOnly)) return parts;
  const QByteArray text = source.readAll();
  const qsizetype at = text.indexOf(kPlaceholder);
  if (at < 0) {
    parts.header = text.toStdString();
    return parts;
  }
  parts.header = text.left(at).toStdString();
  parts.tail = text.mid(at + qsizetype(sizeof(kPlaceholder) - 1)).toStdString();
  return parts;
}

CPrintWnd::CPrintWnd(PrintRequest request)
    : CPopUpWnd(QStringLiteral("PrintWnd.ui")), request_(std::move(request)) {
  initTimer_.setInterval(kPrintInitIntervalMs);
  connect(&initTimer_, &QTimer::timeout, this, &CPrintWnd::CallInit);
}

CPrintWnd::~CPrintWnd() {
  cancel_ = true;
  if (worker_.joinable()) worker_.join();
}

QWidget* CPrintWnd::BuildSkin(QWidget* parent) {
  return BuildForm(ui_, parent);
}

void CPrintWnd::OnWindowInit() {
  ui_.PrintTabPage->setCurrentIndex(0);
  ApplyLanguage(QStringLiteral("PrintWnd"));
  setWindowTitle(ui_.LblTitle->text());
  WidenButtons();
  template_ = LoadPrintTemplate(request_.templateFile);
  // The web engine starts while the page is built.
  view_ = new QWebEngineView(ui_.WebPagePrint);
  view_->setObjectName(QStringLiteral("WebView"));
  view_->setContextMenuPolicy(Qt::NoContextMenu);
  ui_.WebPagePrint->layout()->addWidget(view_);
  connect(view_, &QWebEngineView::printRequested, this, &CPrintWnd::PrintWithDialog);
  connect(view_, &QWebEngineView::pdfPrintingFinished, this, &CPrintWnd::pdfSaved);
  cancel_ = false;
  done_ = false;
  worker_ = std::thread(&CPrintWnd::Build, this);
}

void CPrintWnd::WidenButtons() {
  for (QPushButton* button : {ui_.BtnPrintPreview, ui_.BtnSavePdf, ui_.BtnPrintPage})
    button->setMinimumWidth(std::max(kButtonMinWidth, button->sizeHint().width()));
}

// ---- the build thread -----------------------------------------------------------------------

void CPrintWnd::Build() {
  std::string content;
  int result = kOk;
  if (request_.content) {
    result = request_.content(cancel_, content);
  } else if (request_.results != nullptr) {
    result = BuildPrintContent(*request_.results, request_.category, request_.deletedOnly, cancel_,
                               content);
  }
  // A write error is told apart from a cancel even when its code is 2 (a missing folder).
  const int written = WritePage(content);
  buildResult_ = written != kOk ? written : result;
  const bool cancelled = result == kStopped || cancel_;
  done_ = true;
  QMetaObject::invokeMethod(
      this,
      [this, cancelled, written] {
        if (cancelled || cancel_) {
          done(kResultCancel);
        } else if (written != kOk) {
          // Nothing is shown that this print did not write.
          ShowMessageBox(std::nullopt, MessageBoxKind::kError, this, Messages("MSG0905"), kBoxWidth,
                         kBoxHeight);
          done(kResultCancel);
        } else {
          ShowPage();
        }
      },
      Qt::QueuedConnection);
}

// The page file is written whole on every print, also after a cancel. Returns 0 or the error
// code of opening or writing it.
int CPrintWnd::WritePage(const std::string& content) {
  if (request_.pageFile.isEmpty()) return ENOENT;
  QDir().mkpath(QFileInfo(request_.pageFile).absolutePath());
  QFile page(request_.pageFile);
  errno = 0;
  if (!page.open(QIODevice::WriteOnly | QIODevice::Truncate)) return errno != 0 ? errno : EIO;
  const std::string* parts[] = {&template_.header, &content, &template_.tail};
  for (const std::string* part : parts) {
    if (page.write(part->data(), qint64(part->size())) != qint64(part->size()))
      return errno != 0 ? errno : EIO;
  }
  return page.flush() ? kOk : EIO;
}

// ---- showing the page -----------------------------------------------------------------------

void CPrintWnd::ShowPage() {
  ui_.PrintTabPage->setCurrentIndex(1);
  view_->setUrl(QUrl(QStringLiteral("about:blank")));
  view_->setUrl(QUrl::fromLocalFile(request_.pageFile));
  initTimer_.start();
}

void CPrintWnd::CallInit() {
  if (initPending_ || view_ == nullptr) return;
  initPending_ = true;
  QPointer<CPrintWnd> self(this);
  view_->page()->runJavaScript(InitCall(request_.heading), [self](const QVariant& answer) {
    if (!self) return;
    self->initPending_ = false;
    // A page without "Init" (or still loading) answers false; the timer tries again.
    if (!answer.toBool() || self->pageReady_) return;
    self->pageReady_ = true;
    self->initTimer_.stop();
    emit self->pageShown();
  });
}

// ---- printing -------------------------------------------------------------------------------

bool CPrintWnd::PrintOn(QPrinter* printer) {
  if (view_ == nullptr || printing_) return false;
  printing_ = true;
  bool printed = false;
  QEventLoop wait;
  auto finished = connect(view_, &QWebEngineView::printFinished, &wait, [&](bool success) {
    printed = success;
    wait.quit();
  });
  view_->print(printer);
  wait.exec();
  disconnect(finished);
  printing_ = false;
  return printed;
}

void CPrintWnd::PrintWithDialog() {
  if (!pageReady_ || printing_) return;
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  PrintOn(&printer);
}

void CPrintWnd::PrintPreview() {
  if (!pageReady_ || printing_) return;
  QPrinter printer(QPrinter::HighResolution);
  QPrintPreviewDialog preview(&printer, this);
  preview.setWindowTitle(ui_.BtnPrintPreview->text());
  connect(&preview, &QPrintPreviewDialog::paintRequested, this,
          [this](QPrinter* target) { PrintOn(target); });
  preview.exec();
}

void CPrintWnd::SavePdf(const QString& path) {
  if (view_ == nullptr) {
    emit pdfSaved(path, false);
    return;
  }
  view_->printToPdf(path, PdfLayout());
}

void CPrintWnd::AskAndSavePdf() {
  if (!pageReady_) return;
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  const QString name = (request_.heading.isEmpty() ? QStringLiteral("Print") : request_.heading) +
                       QStringLiteral(".pdf");
  QString path = QFileDialog::getSaveFileName(this, ui_.BtnSavePdf->text(),
                                              QDir(folder).filePath(name), Messages("MSG0907"));
  if (path.isEmpty()) return;
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".pdf");
  auto once = std::make_shared<QMetaObject::Connection>();
  *once = connect(this, &CPrintWnd::pdfSaved, this, [this, once](const QString&, bool success) {
    disconnect(*once);
    if (!success) {
      ShowMessageBox(std::nullopt, MessageBoxKind::kError, this, Messages("MSG0906"), kBoxWidth,
                     kBoxHeight);
    }
  });
  SavePdf(path);
}

// ---- buttons and closing --------------------------------------------------------------------

void CPrintWnd::OnClick(const QString& sender) {
  if (sender == QLatin1String("closebtn")) {
    CancelProcedure();
  } else if (sender == QLatin1String("BtnPrintPage")) {
    PrintWithDialog();
  } else if (sender == QLatin1String("BtnPrintPreview")) {
    PrintPreview();
  } else if (sender == QLatin1String("BtnSavePdf")) {
    AskAndSavePdf();
  }
}

void CPrintWnd::reject() {
  CancelProcedure();
}

// The question does not halt the build: a build that ends while it is asked is still cancelled
// when the answer is yes, and shown when it is no.
void CPrintWnd::CancelProcedure() {
  if (printing_) return;
  if (done_ && !cancel_) {
    done(kResultOk);
    return;
  }
  const int answer = ShowMessageBox(std::nullopt, MessageBoxKind::kQuestion, this,
                                    Messages("MSG0903"), kBoxWidth, kBoxHeight);
  if (answer != kResultOk) return;
  cancel_ = true;
  if (worker_.joinable()) worker_.join();
  initTimer_.stop();
  done(kResultCancel);
}

}  // namespace qm
