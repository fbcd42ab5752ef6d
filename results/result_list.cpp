#include "results/result_list.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <vector>

namespace qm {

CFileListCtrl::CFileListCtrl(QTableView* view, ResultSet& results) : view_(view), model_(results) {
  view_->setModel(&model_);
  view_->setShowGrid(false);
  view_->setWordWrap(false);
  view_->setTextElideMode(Qt::ElideRight);
  view_->setAlternatingRowColors(true);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  view_->setIconSize(QSize(18, 18));
  QHeaderView* rows = view_->verticalHeader();
  rows->hide();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setDefaultSectionSize(kRowHeight);
  rows->setMinimumSectionSize(kRowHeight);
  QHeaderView* columns = view_->horizontalHeader();
  columns->setStretchLastSection(true);
  columns->setHighlightSections(false);
  columns->setDefaultAlignment(Qt::AlignCenter);
  columns->setMinimumSectionSize(kCheckColumnWidth);
  connect(columns, &QHeaderView::sectionResized, this, [this] {
    if (!sizing_) userSized_ = true;
  });
  view_->installEventFilter(this);
}

int CFileListCtrl::LeastWidth(const ColumnSpec& entry, const QString& title, const QString& sample,
                              const QFont& font) {
  const QFontMetrics metrics(font);
  constexpr int kPadding = 28;  // the header's and the cell's margins
  const int text = std::max(metrics.horizontalAdvance(title), metrics.horizontalAdvance(sample));
  return std::max(entry.width, text + kPadding);
}

bool CFileListCtrl::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && event->type() == QEvent::Resize && !userSized_) SpreadColumns();
  return QObject::eventFilter(watched, event);
}

// Each column gets the width its list names, raised to fit its title and its widest cell
// text; the last column takes what is left. In a narrow list the columns give up what they hold
// beyond that text, in proportion, before the list scrolls.
void CFileListCtrl::SpreadColumns() {
  const auto columns = model_.Columns();
  if (columns.empty() || model_.columnCount() != static_cast<int>(columns.size()) + 1) return;
  QHeaderView* header = view_->horizontalHeader();
  // The room beside the check boxes, with the vertical scroll bar counted in whether it shows
  // yet or not (it comes with the rows).
  const int room = view_->contentsRect().width() - view_->verticalScrollBar()->sizeHint().width() -
                   kCheckColumnWidth;
  std::vector<double> want(columns.size()), least(columns.size());
  double wanted = 0, spare = 0;
  for (size_t i = 0; i < columns.size(); ++i) {
    const QString title =
        model_.headerData(static_cast<int>(i) + 1, Qt::Horizontal, Qt::DisplayRole).toString();
    const QString sample = model_.WidestText(columns[i].id);
    ColumnSpec bare = columns[i];
    bare.width = 0;
    least[i] = LeastWidth(bare, title, sample, header->font());
    want[i] = LeastWidth(columns[i], title, sample, header->font());
    // The last column stretches, but the header keeps it at least a default section wide.
    if (i + 1 == columns.size())
      want[i] = least[i] = std::max<double>(least[i], header->defaultSectionSize());
    wanted += want[i];
    spare += want[i] - least[i];
  }
  sizing_ = true;
  for (size_t i = 0; i + 1 < columns.size(); ++i) {
    double width = want[i];
    if (wanted > room && spare > 0)
      width -= (want[i] - least[i]) * std::min(1.0, (wanted - room) / spare);
    header->resizeSection(static_cast<int>(i) + 1, static_cast<int>(width));
  }
  sizing_ = false;
}

void CFileListCtrl::ApplyColumns() {
  QHeaderView* header = view_->horizontalHeader();
  userSized_ = false;
  if (model_.columnCount() == 0) return;
  sizing_ = true;
  header->setSectionResizeMode(0, QHeaderView::Fixed);
  header->resizeSection(0, kCheckColumnWidth);
  for (int section = 1; section < model_.columnCount(); ++section)
    header->setSectionResizeMode(section, QHeaderView::Interactive);
  sizing_ = false;
  SpreadColumns();
}

void CFileListCtrl::Fill(ScanCategory category, bool deletedOnly) {
  model_.ShowCategory(category, deletedOnly);
  ApplyColumns();
  view_->horizontalScrollBar()->setValue(0);
  view_->verticalScrollBar()->setValue(0);
}

void CFileListCtrl::FillAppFiles(ScanCategory category, size_t group) {
  model_.ShowAppFolder(category, group);
  ApplyColumns();
  view_->horizontalScrollBar()->setValue(0);
  view_->verticalScrollBar()->setValue(0);
}

void CFileListCtrl::Clear() {
  model_.ShowNothing();
}

}  // namespace qm
