#include "results/recover_process_wnd.h"

#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeView>
#include <algorithm>

#include "shell/assist_menu.h"
#include "shell/desktop_services.h"
#include "shell/message_box.h"
#include "shell/message_format.h"
#include "shell/program_directory.h"
#include "shell/project_pages.h"
#include "shell/skin_loader.h"

namespace qm {
namespace {

// The document templates a run loads, in the order it loads them.
constexpr const char* kTemplateFiles[] = {"CallHistory.html", "Notes.html", "contacts.html",
                                          "Sms.html", "WhatsApp.html"};
constexpr int kDrainMs = 100;
constexpr int kStatusColumnWidth = 160;

QString Messages(const char* id) {
  return LanguageStore::Text(LanguageStore::Instance().Section(QStringLiteral("Messages")),
                             QString::fromLatin1(id));
}

}  // namespace

CRecoverProcessWnd::CRecoverProcessWnd(RecoverInput input)
    : CPopUpWnd(QStringLiteral("RecoverProcessWnd.ui")), input_(std::move(input)) {
  timer_.setInterval(kDrainMs);
  connect(&timer_, &QTimer::timeout, this, &CRecoverProcessWnd::Drain);
}

CRecoverProcessWnd::~CRecoverProcessWnd() {
  if (run_ && worker_.joinable()) {
    run_->Cancel();
    worker_.join();
  }
}

QWidget* CRecoverProcessWnd::BuildSkin(QWidget* parent) {
  QWidget* form = BuildForm(ui_, parent);
  ui_.DetailList->setModel(&details_);
  ui_.DetailList->setRootIsDecorated(false);
  ui_.DetailList->setUniformRowHeights(true);
  ui_.DetailList->setTextElideMode(Qt::ElideMiddle);
  ui_.DetailList->header()->setStretchLastSection(false);
  ui_.DetailList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  ui_.DetailList->header()->setSectionResizeMode(1, QHeaderView::Fixed);
  ui_.DetailList->header()->resizeSection(1, kStatusColumnWidth);
  ui_.FinishBtn->hide();
  ui_.DetailList->hide();
  return form;
}

void CRecoverProcessWnd::OnWindowInit() {
  ApplyLanguage(QStringLiteral("RecoverProcessWnd"));
  setWindowTitle(ui_.LblTitle->text());
  // Started once the modal loop runs, so that a run that cannot start can close the window.
  QMetaObject::invokeMethod(this, &CRecoverProcessWnd::Start, Qt::QueuedConnection);
}

bool CRecoverProcessWnd::TemplatesPresent() const {
  const std::string folder =
      input_.templateFolder.empty() ? DefaultTemplateFolder() : input_.templateFolder;
  for (const char* name : kTemplateFiles) {
    QFile file(QString::fromStdString(folder) + QLatin1Char('/') + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) return false;
  }
  return true;
}

void CRecoverProcessWnd::Start() {
  if (!TemplatesPresent()) {
    ShowMessageBox(std::nullopt, MessageBoxKind::kError, this, Messages("MSG1104"), 500, 200);
    done(kResultCancel);
    return;
  }
  auto run = std::make_unique<RecoverRun>(input_, static_cast<RecoverObserver*>(this));
  if (run->Prepare() != 0) {
    ShowMessageBox(std::nullopt, MessageBoxKind::kError, this,
                   FormatMessage(Messages("MSG1105"), {QString::fromStdString(run->error())}), 550,
                   220);
    done(kResultCancel);
    return;
  }
  run_ = std::move(run);
  ui_.recovered->setText(FormatMessage(Messages("MSG1102"), {0, 0, 0, 0}));
  worker_ = std::thread([run = run_.get()] { run->Run(); });
  timer_.start();
}

// ---- the worker's reports -------------------------------------------------------------------

void CRecoverProcessWnd::OnProgress(const RecoverProgress& progress) {
  std::lock_guard<std::mutex> guard(pendingLock_);
  latest_ = progress;
}

void CRecoverProcessWnd::OnDetail(const RecoverDetail& detail) {
  std::lock_guard<std::mutex> guard(pendingLock_);
  pending_.push_back(detail);
}

void CRecoverProcessWnd::OnFinished(int) {
  std::lock_guard<std::mutex> guard(pendingLock_);
  runEnded_ = true;
}

void CRecoverProcessWnd::Drain() {
  RecoverProgress progress;
  std::vector<RecoverDetail> details;
  bool ended;
  {
    std::lock_guard<std::mutex> guard(pendingLock_);
    progress = latest_;
    details.swap(pending_);
    ended = runEnded_;
  }
  for (const RecoverDetail& d : details) {
    const QString status = QString::fromStdString(d.status);
    details_.Add(QString::fromStdString(d.path), status, d.code != 0);
    if (d.code != 0) WidenStatusColumn(status);
  }
  ui_.Progress->setValue(progress.percent);
  const QString path = QString::fromStdString(progress.path);
  ui_.current->setText(
      ui_.current->fontMetrics().elidedText(path, Qt::ElideMiddle, ui_.current->width()));
  ui_.current->setToolTip(path);
  ui_.percent->setText(QStringLiteral("%1 %2%").arg(Messages("MSG1101")).arg(progress.percent));
  ui_.recovered->setText(FormatMessage(
      Messages("MSG1102"),
      {progress.reported, progress.total, progress.reported - progress.failed, progress.failed}));
  if (ended && !shownFinished_) ShowFinished();
}

// A failure's text is shown whole: its column grows to it, up to half the list.
void CRecoverProcessWnd::WidenStatusColumn(const QString& status) {
  QHeaderView* header = ui_.DetailList->header();
  const int wanted = ui_.DetailList->fontMetrics().horizontalAdvance(status) + 24;
  const int most = width() / 2;  // the list may still be hidden: the window's width counts
  if (wanted > header->sectionSize(1))
    header->resizeSection(1, std::max(header->sectionSize(1), std::min(wanted, most)));
}

void CRecoverProcessWnd::ShowFinished() {
  if (worker_.joinable()) worker_.join();
  timer_.stop();
  shownFinished_ = true;
  if (run_ && !run_->cancelled()) ui_.Progress->setValue(100);
  ui_.FinishBtn->show();
  ui_.CancelBtn->hide();
}

// ---- buttons and keys -----------------------------------------------------------------------

void CRecoverProcessWnd::OnClick(const QString& sender) {
  if (sender == ui_.FinishBtn->objectName()) {
    done(kResultOk);
  } else if (sender == ui_.CancelBtn->objectName() || sender == ui_.closebtn->objectName()) {
    CancelProcedure();
  } else if (sender == ui_.DetailBtn->objectName()) {
    ToggleDetails();
  } else if (sender == ui_.OpenBtn->objectName()) {
    const QString folder = QString::fromStdString(run_ ? run_->destination() : input_.destination);
    if (!FolderOpener()(QUrl::fromLocalFile(folder))) {
      ShowMessageBox(std::nullopt, MessageBoxKind::kInformation, this,
                     FormatMessage(Messages("MSG1106"), {folder}), 550, 200);
    }
  } else if (sender == ui_.BtnUrlRAZAduzezEdodurov->objectName()) {
    CMenuWnd::PageOpener()(QUrl::fromLocalFile(QString::fromStdString(ProgramDirectory()) +
                                               QLatin1String(kAboutPage)));
  }
}

void CRecoverProcessWnd::ToggleDetails() {
  const bool details = !ui_.DetailList->isVisible();
  ui_.DetailList->setVisible(details);
  ui_.iOSRecoveryLayout->setVisible(!details);
}

void CRecoverProcessWnd::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    CancelProcedure();
    return;
  }
  CPopUpWnd::keyPressEvent(event);  // Return is swallowed there
}

void CRecoverProcessWnd::reject() {
  CancelProcedure();
}

void CRecoverProcessWnd::CancelProcedure() {
  if (shownFinished_ || !run_) {
    done(shownFinished_ ? kResultOk : kResultCancel);
    return;
  }
  run_->Hold();  // the worker waits at its next report while the question is open
  const int answer =
      ShowMessageBox(std::nullopt, MessageBoxKind::kQuestion, this, Messages("MSG1103"), 550, 200);
  if (answer != kResultOk) {
    run_->Release(false);
    return;
  }
  run_->Release(true);
  run_->WaitDone();
  if (worker_.joinable()) worker_.join();
  Drain();
  timer_.stop();
  done(kResultCancel);
}

}  // namespace qm
