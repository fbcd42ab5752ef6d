#include "pages/scan_page.h"

#include <QApplication>
#include <QHeaderView>
#include <QStackedWidget>
#include <QTableView>
#include <algorithm>

#include "engine/scan_worker.h"
#include "pages/category_page.h"
#include "platform/inside_file.h"
#include "platform/result_status.h"
#include "platform/status.h"
#include "results/print_wnd.h"
#include "results/recover_process_wnd.h"
#include "shell/desktop_services.h"
#include "shell/main_wnd.h"
#include "shell/message_box.h"
#include "shell/message_format.h"
#include "shell/skin_loader.h"
#include "ui_skin.h"

namespace qm {
namespace {

// The size and look of the page's question boxes.
constexpr int kBoxWidth = 550;
constexpr int kBoxHeight = 200;
constexpr int kRecoverButtonWidth = 120;

QString Text(LanguageSection& section, const char* key, const QString& fallback) {
  const QString text = LanguageStore::Text(section, QString::fromLatin1(key));
  return text.isEmpty() ? fallback : text;
}

// A text of the language file's message section.
QString MessageText(const QString& id) {
  return LanguageStore::Text(LanguageStore::Instance().Section(QStringLiteral("Messages")), id);
}

// The message key of the reason a file was skipped.
QString RefusalMessage(InsideRefusal refusal) {
  switch (refusal) {
    case InsideRefusal::kLinkOut:
      return QStringLiteral("MSG0535");
    case InsideRefusal::kLinkInside:
      return QStringLiteral("MSG0536");
    case InsideRefusal::kOutside:
      return QStringLiteral("MSG0537");
    default:
      return QStringLiteral("MSG0534");
  }
}

// "sms.db: ends at page 27 of 31" in the program's language.
QString DamageDetail(const DatabaseDamage& d) {
  const ReadDamage& r = d.damage;
  const QString file = QString::fromStdString(d.file);
  if (!d.failure.ok()) {
    // A file refused as none of the backup's is named by the reason; others in the system's words.
    for (const InsideRefusal refusal : {InsideRefusal::kNotRegular, InsideRefusal::kLinkOut,
                                        InsideRefusal::kLinkInside, InsideRefusal::kOutside}) {
      if (d.failure.kind() == Status::Kind::kNotRegular &&
          d.failure.ToString().ends_with(InsideRefusalText(refusal)))
        return file + QStringLiteral(": ") + MessageText(RefusalMessage(refusal));
    }
    return QString::fromStdString(d.failure.ToString());
  }
  QStringList parts;
  if (r.missingPages != 0 || r.missingFree != 0 || r.highestNamed > r.filePages)
    parts << FormatMessage(
        MessageText(QStringLiteral("MSG0532")),
        {static_cast<qulonglong>(r.filePages),
         static_cast<qulonglong>(std::max({r.declaredPages, r.highestNamed, r.filePages}))});
  if (r.cutRows != 0)
    parts << FormatMessage(MessageText(QStringLiteral("MSG0533")),
                           {static_cast<qulonglong>(r.cutRows)});
  return file + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
}

}  // namespace

CScanVrtWnd::CScanVrtWnd() : CBaseVrtWnd(QStringLiteral("PageScan")) {}

CScanVrtWnd::~CScanVrtWnd() {
  if (scanning_ && control_) control_->RequestStop();
  JoinWorker();
}

QWidget* CScanVrtWnd::Build(QWidget* host, CMainWnd* main) {
  Attach(BuildForm(ui_, host), main);
  sink_ = std::make_unique<ScanEventSink>(main, this);
  control_ = std::make_unique<ScanControl>(sink_.get());
  tree_ = std::make_unique<CFileTreeCtrl>(ui_.NodeTree, results_);
  list_ = std::make_unique<CFileListCtrl>(ui_.DataList, results_);
  connect(ui_.NodeTree, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* node) { OnNodeSelected(node); });
  connect(ui_.NodeTree, &CFileTreeUI::checkBoxSelectChanged, this, &CScanVrtWnd::OnNodeTicked);
  connect(&list_->model(), &ResultListModel::ticksChanged, this, &CScanVrtWnd::OnListTicked);
  connect(ui_.DataList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { OnRowSelected(current); });
  connect(ui_.DataList, &QTableView::doubleClicked, this, &CScanVrtWnd::OnRowActivated);
  connect(ui_.DataList, &QTableView::activated, this, &CScanVrtWnd::OnRowActivated);
  connect(ui_.OptOnOffFilter, &QCheckBox::toggled, this, &CScanVrtWnd::OnFilterToggled);
  connect(ui_.BtnHome, &QPushButton::clicked, this, &CScanVrtWnd::GoHome);
  connect(ui_.BtnRecovery, &QPushButton::clicked, this, &CScanVrtWnd::Recover);
  connect(ui_.BtnPrint, &QPushButton::clicked, this, &CScanVrtWnd::Print);
  connect(ui_.BtnBackAppDir, &QPushButton::clicked, this, &CScanVrtWnd::BackToApps);
  return page_;
}

void CScanVrtWnd::Init() {
  ApplyLanguage();
  ShowList(false);
  SetAnimation(false);
}

void CScanVrtWnd::ApplyLanguage() {
  CBaseVrtWnd::ApplyLanguage();
  // "Recover" is as wide as its text in every language.
  ui_.BtnRecovery->setMinimumWidth(
      std::max(kRecoverButtonWidth, ui_.BtnRecovery->sizeHint().width()));
  ApplyResultTexts();
  Ui::skin& frame = main_->Frame();
  if (started_) {
    frame.LblScanType->setText(Message(QStringLiteral("MSG0501")));
    ui_.LblScanInfo->setText(Message(QStringLiteral("MSG0502")));
  }
  frame.BtnScanPause->setText(
      Message(IsPaused() ? QStringLiteral("MSG0506") : QStringLiteral("MSG0507")));
  RefreshStatistics();
  RefreshReadWarning();
  RefreshFilterCount();
}

void CScanVrtWnd::ApplyResultTexts() {
  LanguageSection& texts = LanguageStore::Instance().Section(QStringLiteral("ResultList"));
  ResultTexts list;
  for (size_t i = 0; i < kColumnIdCount; ++i) {
    const auto id = static_cast<ColumnId>(i);
    list.columns[i] = Text(texts, ColumnKey(id), list.columns[i]);
  }
  list.incoming = Text(texts, "TxtIncoming", list.incoming);
  list.outgoing = Text(texts, "TxtOutgoing", list.outgoing);
  list.missed = Text(texts, "TxtMissed", list.missed);
  list.canceled = Text(texts, "TxtCanceled", list.canceled);
  list.deleted = Text(texts, "TxtDeleted", list.deleted);
  list.normal = Text(texts, "TxtNormal", list.normal);
  list.folder = Text(texts, "TxtFolder", list.folder);
  list.locked = Text(texts, "TxtLocked", list.locked);
  list.recentlyDeleted = Text(texts, "TxtRecentlyDeleted", list.recentlyDeleted);
  list.durations.hourMin = Text(texts, "FmtHourMin", list.durations.hourMin);
  list.durations.minSec = Text(texts, "FmtMinSec", list.durations.minSec);
  list.durations.sec = Text(texts, "FmtSec", list.durations.sec);
  list_->model().SetTexts(list);

  TreeTexts tree;
  tree.photosRoot = Text(texts, "NodePhotosVideos", tree.photosRoot);
  tree.messagesRoot = Text(texts, "NodeMessagesCalls", tree.messagesRoot);
  tree.deleted = Text(texts, "NodeDeleted", tree.deleted);
  for (size_t i = 0; i < kScanCategoryCount; ++i)
    tree.nodes[i] = Text(texts, TreeNodeKey(static_cast<ScanCategory>(i)), tree.nodes[i]);
  tree_->SetTexts(tree);
}

// ---- the scan -----------------------------------------------------------------------------

void CScanVrtWnd::StartScan(intptr_t sourceKind) {
  if (sourceKind != kLocalBackupSourceKind || scanning_) return;
  JoinWorker();
  main_->PreviewPane().SetSource(nullptr);
  source_.reset();  // the source of the last scan goes when the next one starts
  Ui::skin& frame = main_->Frame();
  started_ = true;
  stopping_ = false;
  frame.LblScanType->setText(Message(QStringLiteral("MSG0501")));
  ui_.LblScanInfo->setText(Message(QStringLiteral("MSG0502")));
  ResetResults();
  chosen_ = main_->CategoryPage().Chosen();
  tree_->Build(chosen_);

  frame.ProgressScan->setValue(0);
  frame.LblPercent->setText(QStringLiteral("0%"));
  frame.BtnScanPause->setText(Message(QStringLiteral("MSG0507")));
  frame.BtnScanPause->setEnabled(true);
  frame.BtnScanStop->setEnabled(true);
  frame.ScanToolBar->show();
  frame.ReocveryToolBar->hide();
  ui_.BtnHome->setEnabled(false);
  ui_.BtnRecovery->setEnabled(false);
  ui_.BtnPrint->setEnabled(false);
  ShowList(false);
  SetAnimation(true);

  source_ = PrepareScan(main_->Engine(), selected_, results_.containers(), *control_);
  main_->PreviewPane().SetSource(source_.get());
  scanning_ = true;
  RefreshReadWarning();
  worker_ = std::thread([this, options = chosen_, password = password_] {
    RunScanWorker(*source_, options, password, results_.containers(), *control_);
  });
  emit scanStarted();
}

void CScanVrtWnd::OnProgress(int percent) {
  if (!scanning_) return;
  Ui::skin& frame = main_->Frame();
  frame.ProgressScan->setValue(percent);
  frame.LblPercent->setText(QStringLiteral("%1%").arg(percent));
}

void CScanVrtWnd::BackupOpened() {
  if (ui_.NodeTree->currentItem() == nullptr) ShowList(false);
}

void CScanVrtWnd::OnCategoryPublished(ScanCategory category) {
  if (scanning_) results_.Publish(category);
}

void CScanVrtWnd::OnSourceUnavailable() {
  SetAnimation(false);
  ShowMessageBox(std::nullopt, MessageBoxKind::kWarning, main_, Message(QStringLiteral("MSG0512")),
                 kBoxWidth, kBoxHeight);
}

void CScanVrtWnd::RefreshTree() {
  tree_->RefreshCounts();
  RefreshStatistics();
  UpdateRecoverButton();
}

void CScanVrtWnd::SelectFirstNode() {
  if (ui_.NodeTree->currentItem() != nullptr) return;
  if (QTreeWidgetItem* node = tree_->FirstShownNode()) ui_.NodeTree->setCurrentItem(node);
}

void CScanVrtWnd::ScanFinished() {
  JoinWorker();
  scanning_ = false;
  stopping_ = false;
  Ui::skin& frame = main_->Frame();
  frame.ScanToolBar->hide();
  frame.ReocveryToolBar->show();
  SetAnimation(false);
  tree_->RefreshCounts();
  ui_.BtnHome->setEnabled(true);
  UpdateRecoverButton();
  RefreshStatistics();
  RefreshReadWarning();
  emit scanEnded();
}

void CScanVrtWnd::BackupLocked() {
  // The worker has posted its last message; no 1034 follows a wrong password.
  JoinWorker();
  scanning_ = false;
  SetAnimation(false);
}

void CScanVrtWnd::JoinWorker() {
  if (worker_.joinable()) worker_.join();
}

void CScanVrtWnd::Pause() {
  if (!scanning_ || stopping_) return;
  Ui::skin& frame = main_->Frame();
  if (!control_->paused()) {
    control_->Pause();
    frame.BtnScanPause->setText(Message(QStringLiteral("MSG0506")));
    SetAnimation(false);
  } else {
    control_->Resume();
    frame.BtnScanPause->setText(Message(QStringLiteral("MSG0507")));
    SetAnimation(true);
  }
  UpdateRecoverButton();
}

void CScanVrtWnd::Stop() {
  if (!scanning_ || stopping_) return;
  const bool wasPaused = control_->paused();
  if (!wasPaused) {
    control_->Pause();  // the worker waits at its next report while the question is open
    SetAnimation(false);
  }
  const int answer = ShowMessageBox(std::nullopt, MessageBoxKind::kQuestion, main_,
                                    Message(QStringLiteral("MSG0508")), kBoxWidth, kBoxHeight);
  if (answer == kResultOk) {
    stopping_ = true;
    control_->RequestStop();  // ends the pause; 1034 follows once the worker has stopped
    Ui::skin& frame = main_->Frame();
    frame.BtnScanPause->setText(Message(QStringLiteral("MSG0507")));
    frame.BtnScanPause->setEnabled(false);
    frame.BtnScanStop->setEnabled(false);
  } else if (!wasPaused) {
    control_->Resume();
    SetAnimation(true);
  }
  UpdateRecoverButton();
}

bool CScanVrtWnd::MayClose() {
  if (!scanning_) return true;
  CMessageBox* box = PrepareWarningBox(main_);
  if (box == nullptr) return false;
  box->SetTitle(Message(QStringLiteral("MSG0405")));
  box->SetMessage(Message(QStringLiteral("MSG0511")));
  if (auto* cancel = box->Control(QStringLiteral("cancelbtn"))) cancel->setVisible(true);
  const int answer = box->ShowModal();
  box->Release();
  if (answer != kResultOk || !scanning_) return answer == kResultOk;
  control_->RequestStop();
  control_->WaitFinished();
  JoinWorker();
  scanning_ = false;
  return true;
}

// ---- the results --------------------------------------------------------------------------

void CScanVrtWnd::ResetResults() {
  list_->Clear();
  ui_.NodeTree->setCurrentItem(nullptr);
  tree_->Clear();
  results_.Clear();
  ui_.BtnBackAppDir->hide();
  RefreshStatistics();
  RefreshReadWarning();
  RefreshFilterCount();
}

void CScanVrtWnd::ShowList(bool list) {
  ui_.iPhoneInfoLayout->setVisible(!list);
  ui_.DataListLayout->setVisible(list);
  SetAnimation(!list && scanning_ && !IsPaused());
}

void CScanVrtWnd::SetAnimation(bool on) {
  if (on && ui_.iPhoneInfoLayout->isVisibleTo(page_)) {
    ui_.BtnGifLoading->StartAnimation();
  } else {
    ui_.BtnGifLoading->StopAnimation();
  }
}

void CScanVrtWnd::OnNodeSelected(QTreeWidgetItem* node) {
  if (node == nullptr) return;
  std::optional<TreeTarget> target = tree_->TargetOf(node);
  if (!target) {
    // A root stands for its first category shown.
    for (int i = 0; i < node->childCount(); ++i) {
      if (!node->child(i)->isHidden()) {
        ui_.NodeTree->setCurrentItem(node->child(i));
        return;
      }
    }
    return;
  }
  ui_.BtnBackAppDir->hide();
  SwitchPreview(target->category);
  list_->Fill(target->category, target->deletedOnly || ui_.OptOnOffFilter->isChecked());
  ShowList(true);
  if (list_->model().rowCount() > 0) ui_.DataList->setCurrentIndex(list_->model().index(0, 1));
  RefreshStatistics();
  RefreshFilterCount();
  UpdateRecoverButton();
}

void CScanVrtWnd::SwitchPreview(ScanCategory category) {
  using SC = ScanCategory;
  CPreviewVrtWnd& pane = main_->PreviewPane();
  pane.ClearContents();
  if (category == SC::kCallHistory || category == SC::kReminder ||
      category == SC::kSafariBookmark) {
    pane.ShowPane(false, PreviewView::kRichEdit);
  } else if (category == SC::kContacts || category == SC::kMessages || category == SC::kWhatsApp ||
             category == SC::kCalendar) {
    pane.ShowPane(true, PreviewView::kList);
  } else {
    pane.ShowPane(true, PreviewView::kRichEdit);
  }
}

void CScanVrtWnd::OnRowSelected(const QModelIndex& index) {
  const ResultListModel& model = list_->model();
  if (!index.isValid() || !model.Showing()) return;
  main_->PreviewPane().ShowRecord(results_, model.category(), model.level(),
                                  model.RecordAt(index.row()));
}

void CScanVrtWnd::OnFilterToggled() {
  ResultListModel& model = list_->model();
  if (!model.Showing() || model.level() == ListLevel::kAppFiles) {
    RefreshFilterCount();
    return;
  }
  const std::optional<TreeTarget> target = tree_->TargetOf(ui_.NodeTree->currentItem());
  const bool deletedNode = target && target->deletedOnly;
  list_->Fill(model.category(), deletedNode || ui_.OptOnOffFilter->isChecked());
  ui_.BtnBackAppDir->hide();
  RefreshStatistics();
  RefreshFilterCount();
}

void CScanVrtWnd::OnNodeTicked(QTreeWidgetItem* node) {
  const bool on = node->checkState(0) != Qt::Unchecked;
  for (const ScanCategory category : tree_->CategoriesUnder(node))
    results_.SetAllTicked(category, on);
  list_->model().RefreshTicks();
  RefreshStatistics();
  UpdateRecoverButton();
}

void CScanVrtWnd::OnListTicked(ScanCategory category) {
  tree_->ShowTicks(category);
  RefreshStatistics();
  UpdateRecoverButton();
}

void CScanVrtWnd::OnRowActivated(const QModelIndex& index) {
  ResultListModel& model = list_->model();
  if (!index.isValid() || model.level() != ListLevel::kApps) return;
  const size_t group = model.RecordAt(index.row());
  const std::vector<AppGroup>& groups = results_.Groups(model.category());
  if (group >= groups.size() || groups[group].files->empty()) return;
  list_->FillAppFiles(model.category(), group);
  ui_.BtnBackAppDir->show();
  if (model.rowCount() > 0) ui_.DataList->setCurrentIndex(model.index(0, 1));
  RefreshStatistics();
  RefreshFilterCount();
}

void CScanVrtWnd::BackToApps() {
  ResultListModel& model = list_->model();
  if (model.level() != ListLevel::kAppFiles) return;
  const size_t group = model.group();
  list_->Fill(model.category(), false);
  ui_.BtnBackAppDir->hide();
  if (static_cast<int>(group) < model.rowCount())
    ui_.DataList->setCurrentIndex(model.index(static_cast<int>(group), 1));
  RefreshStatistics();
  RefreshFilterCount();
}

void CScanVrtWnd::RefreshStatistics() {
  const ResultListModel& model = list_->model();
  ui_.LblStatistics->setText(FormatMessage(
      Message(QStringLiteral("MSG0513")),
      {FormatSize(results_.TickedBytesTotal()), static_cast<qulonglong>(results_.TickedTotal()),
       FormatSize(model.Showing() ? model.ListedBytes() : 0),
       static_cast<qulonglong>(model.ListedCount())}));
}

void CScanVrtWnd::RefreshReadWarning() {
  // The results name what was left out only once the worker has ended.
  const ScanResults& results = results_.containers();
  QStringList lines;
  if (!scanning_) {
    LanguageSection& texts = LanguageStore::Instance().Section(QStringLiteral("ResultList"));
    for (const auto& [category, list] : results.damage) {
      QString name = Text(texts, TreeNodeKey(category), QString::fromLatin1(TreeNodeKey(category)));
      name = name.left(name.indexOf(QLatin1Char('('))).trimmed();
      for (const DatabaseDamage& d : list)
        lines << FormatMessage(Message(QStringLiteral("MSG0530")), {name, DamageDetail(d)});
    }
    for (const SkippedFile& skipped : results.skippedFiles) {
      const QString file = QString::fromStdString(
          skipped.file + (skipped.deviceFile.empty() ? "" : " (" + skipped.deviceFile + ")"));
      lines << FormatMessage(Message(QStringLiteral("MSG0531")),
                             {file, Message(RefusalMessage(skipped.refusal))});
    }
  }
  ui_.LblReadWarning->setVisible(!lines.isEmpty());
  ui_.LblReadWarning->setToolTip(lines.isEmpty()
                                     ? QString()
                                     : Message(QStringLiteral("MSG0529")) + QLatin1Char('\n') +
                                           lines.join(QLatin1Char('\n')));
}

void CScanVrtWnd::RefreshFilterCount() {
  const ResultListModel& model = list_->model();
  if (!ui_.OptOnOffFilter->isChecked() || !model.Showing()) {
    ui_.LblFilterCount->clear();
    return;
  }
  LanguageSection& texts = LanguageStore::Instance().Section(QStringLiteral("ResultList"));
  ui_.LblFilterCount->setText(
      FormatMessage(Text(texts, "FilterCount", QStringLiteral("Files Filtered: %d item(s)")),
                    {static_cast<qulonglong>(model.ListedCount())}));
}

void CScanVrtWnd::UpdateRecoverButton() {
  const bool ready = !scanning_ || IsPaused();
  ui_.BtnRecovery->setEnabled(ready && results_.TickedTotal() > 0);
  ui_.BtnPrint->setEnabled(ready && tree_->TargetOf(ui_.NodeTree->currentItem()).has_value());
}

// ---- home and recover -----------------------------------------------------------------------

void CScanVrtWnd::GoHome() {
  if (scanning_) return;
  bool found = false;
  for (size_t i = 0; i < kScanCategoryCount; ++i)
    found = found || results_.Count(static_cast<ScanCategory>(i)) > 0;
  if (found &&
      ShowMessageBox(std::nullopt, MessageBoxKind::kQuestion, main_,
                     Message(QStringLiteral("MSG0510")), kBoxWidth, kBoxHeight) != kResultOk) {
    return;
  }
  JoinWorker();
  started_ = false;
  ResetResults();
  main_->ShowWizard();
}

int CScanVrtWnd::Recover() {
  if (results_.TickedTotal() == 0 || (scanning_ && !IsPaused())) return 0;
  const QString folder = PickFolder(main_, Message(QStringLiteral("MSG0509")));
  if (folder.isEmpty()) return 0;
  SelectionState selection;
  results_.FillSelection(selection);
  RecoverInput input;
  input.source = source_.get();
  input.selection = &selection;
  input.messages = &results_.containers().messages;
  input.whatsApp = &results_.containers().whatsApp;
  input.engine = &main_->Engine();  // the attachments' files and the manifest's times
  input.deviceName = selected_.displayName;
  input.device = selected_;
  input.backupFolder = QString::fromStdU16String(selected_.folderPath).toStdString();
  input.destination = folder.toStdString();
  input.templateFolder = templateFolder_;
  auto* window = new CRecoverProcessWnd(std::move(input));
  if (!window->Init(main_, kRecoverWidth, kRecoverHeight)) {
    delete window;
    return 0;
  }
  const int result = window->ShowModal();
  window->Release();
  return result;
}

int CScanVrtWnd::Print() {
  if (scanning_ && !IsPaused()) return 0;
  const std::optional<TreeTarget> target = tree_->TargetOf(ui_.NodeTree->currentItem());
  if (!target) return 0;
  const std::string templates = templateFolder_.empty() ? DefaultTemplateFolder() : templateFolder_;
  const std::u16string& ownFolder = main_->Engine().PreviewFolder();
  PrintRequest request;
  request.results = &results_;
  request.category = target->category;
  request.deletedOnly = target->deletedOnly;
  request.templateFile = QString::fromStdString(templates) + QStringLiteral("/Print.html");
  if (!ownFolder.empty()) {
    request.pageFile = QString::fromStdU16String(ownFolder) + QStringLiteral("page.html");
  }
  LanguageSection& texts = LanguageStore::Instance().Section(QStringLiteral("ResultList"));
  const QString label = Text(texts, TreeNodeKey(target->category), QString());
  request.heading = label.left(label.indexOf(QLatin1Char('('))).trimmed();
  auto* window = new CPrintWnd(std::move(request));
  if (!window->Init(main_, kPrintWidth, kPrintHeight)) {
    delete window;
    return 0;
  }
  const int result = window->ShowModal();
  window->Release();
  return result;
}

}  // namespace qm
