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

int CFileListCtrl::LeastWidth(const ColumnSpec& spec, const QString& title, const QFont& font) {
  const QFontMetrics metrics(font);
  constexpr int kPadding = 28;  // the header's and the cell's margins
  int width = std::max(spec.width, metrics.horizontalAdvance(title) + kPadding);
  if (spec.id == ColumnId::kDate)
    width = std::max(width, metrics.horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 16);
  return width;
}

bool CFileListCtrl::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && event->type() == QEvent::Resize && !userSized_) SpreadColumns();
  return QObject::eventFilter(watched, event);
}

// The columns' least widths, then the room left shared in proportion: the last column counts
// with the room its title needs, at least a quarter of the list.
void CFileListCtrl::SpreadColumns() {
  const auto columns = model_.Columns();
  if (columns.empty() || model_.columnCount() != static_cast<int>(columns.size()) + 1) return;
  QHeaderView* header = view_->horizontalHeader();
  const int room = view_->viewport()->width() - kCheckColumnWidth;
  std::vector<int> least(columns.size());
  int total = 0;
  for (size_t i = 0; i < columns.size(); ++i) {
    const QString title =
        model_.headerData(static_cast<int>(i) + 1, Qt::Horizontal, Qt::DisplayRole).toString();
    least[i] = LeastWidth(columns[i], title, header->font());
    if (columns[i].width == 0) least[i] = std::max(least[i], room / 4);
    total += least[i];
  }
  const double share = room > total ? static_cast<double>(room) / total : 1.0;
  sizing_ = true;
  for (size_t i = 0; i + 1 < columns.size(); ++i)
    header->resizeSection(static_cast<int>(i) + 1, static_cast<int>(least[i] * share));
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
