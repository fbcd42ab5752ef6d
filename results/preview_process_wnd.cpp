#include "results/preview_process_wnd.h"

#include <QFileInfo>
#include <QThread>

#include "engine/recovery_parse.h"
#include "platform/status.h"
#include "shell/events.h"
#include "shell/message_box.h"
#include "shell/skin_loader.h"
#include "ui_PageScan.h"

namespace qm {
namespace {

constexpr int kPollMs = 50;
constexpr int kBoxWidth = 550;
constexpr int kBoxHeight = 200;

QString Messages(const char* id) {
  return LanguageStore::Text(LanguageStore::Instance().Section(QStringLiteral("Messages")),
                             QString::fromLatin1(id));
}

}  // namespace

PreviewKind PreviewKindOf(const std::u16string& tempName) {
  const size_t dot = tempName.rfind(u'.');
  if (dot == std::u16string::npos) return PreviewKind::kNone;
  const QString extension = QString::fromStdU16String(tempName.substr(dot + 1)).toLower();
  if (QStringLiteral("jpg").contains(extension)) return PreviewKind::kPicture;
  if (QStringLiteral("wav").contains(extension)) return PreviewKind::kSound;
  if (QStringLiteral("avi").contains(extension)) return PreviewKind::kVideo;
  return PreviewKind::kNone;
}

bool PrepareMedia(CPreviewVrtWnd& pane, QObject* main) {
  pane.ui()->PreviewEdit->clear();
  MediaPlayers::Instance().EndAll();
  IPhoneRecoveryParse* source = pane.Source();
  if (source == nullptr) return false;
  const std::u16string path = pane.PreparingPath();
  const auto size = static_cast<uint64_t>(QFileInfo(QString::fromStdU16String(path)).size());
  std::u16string temp;
  int result = 0;
  if (size > kPreviewPopUpAbove) {
    auto* window = new CPreviewProcessWnd(source, path, pane.PreparingName());
    if (!window->Init(pane.ui()->PreviewLayout->window(), kPreviewProcessWidth,
                      kPreviewProcessHeight)) {
      delete window;
      return false;
    }
    const int answer = window->ShowModal();
    result = window->CopyResult();
    temp = window->TempFile();
    window->Release();
    if (answer != kResultOk) return false;
  } else {
    result = source->ExtractForPreview(path, temp, nullptr, nullptr);
  }
  pane.SetPrepared(temp, result == kOk ? PreviewKindOf(temp) : PreviewKind::kNone);
  PostQmEvent(main, kEventPreviewReady);
  return result == kOk;
}

// ---- the pop-up -----------------------------------------------------------------------------

CPreviewProcessWnd::CPreviewProcessWnd(IPhoneRecoveryParse* source, std::u16string path,
                                       std::u16string name)
    : CPopUpWnd(QStringLiteral("PreviewProcessWnd.ui")),
      source_(source),
      path_(std::move(path)),
      name_(std::move(name)) {}

CPreviewProcessWnd::~CPreviewProcessWnd() {
  cancel_ = true;
  if (worker_.joinable()) worker_.join();
}

QWidget* CPreviewProcessWnd::BuildSkin(QWidget* parent) {
  return BuildForm(ui_, parent);
}

void CPreviewProcessWnd::OnWindowInit() {
  ApplyLanguage(QStringLiteral("PreviewProcessWnd"));
  setWindowTitle(ui_.LblTitle->text());
  ui_.LblFileName->setText(
      QStringLiteral("%1 %2").arg(Messages("MSG0902"), QString::fromStdU16String(name_)));
  ShowPercent(0);
  cancel_ = false;
  done_ = false;
  worker_ = std::thread(&CPreviewProcessWnd::Copy, this);
}

void CPreviewProcessWnd::Copy() {
  const int result = source_->ExtractForPreview(path_, tempFile_, &Progress, this);
  copyResult_ = result;
  done_ = true;
  QMetaObject::invokeMethod(
      this, [this, result] { done(result == kStopped ? kResultCancel : kResultOk); },
      Qt::QueuedConnection);
}

int CPreviewProcessWnd::Progress(void* user, int percent) {
  auto* self = static_cast<CPreviewProcessWnd*>(user);
  const std::lock_guard<std::mutex> hold(self->lock_);
  if (self->cancel_) return kStopped;
  QMetaObject::invokeMethod(
      self, [self, percent] { self->ShowPercent(percent); }, Qt::QueuedConnection);
  return 0;
}

void CPreviewProcessWnd::ShowPercent(int percent) {
  ui_.LblPercent->setText(QStringLiteral("%1 %2%").arg(Messages("MSG0901")).arg(percent));
  ui_.Progress->setValue(percent);
}

void CPreviewProcessWnd::OnClick(const QString& sender) {
  if (sender == QLatin1String("closebtn") || sender == QLatin1String("BtnCancel")) {
    CancelProcedure();
  }
}

void CPreviewProcessWnd::reject() {
  CancelProcedure();
}

void CPreviewProcessWnd::CancelProcedure() {
  if (done_) return;
  std::unique_lock<std::mutex> hold(lock_);
  const int answer = ShowMessageBox(std::nullopt, MessageBoxKind::kQuestion, this,
                                    Messages("MSG0903"), kBoxWidth, kBoxHeight);
  if (answer != kResultOk) return;
  cancel_ = true;
  hold.unlock();
  while (!done_)
    QThread::msleep(kPollMs);
  if (worker_.joinable()) worker_.join();
  done(copyResult_ == kOk ? kResultOk : kResultCancel);
}

}  // namespace qm
