#include "results/result_list.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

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
}

void CFileListCtrl::ApplyColumns() {
  QHeaderView* header = view_->horizontalHeader();
  if (model_.columnCount() == 0) return;
  header->setSectionResizeMode(0, QHeaderView::Fixed);
  header->resizeSection(0, kCheckColumnWidth);
  const auto columns = model_.Columns();
  for (size_t i = 0; i < columns.size(); ++i) {
    const int section = static_cast<int>(i) + 1;
    header->setSectionResizeMode(section, QHeaderView::Interactive);
    // Width 0: the column takes what is left (the last one, stretched by the header).
    if (columns[i].width > 0) header->resizeSection(section, columns[i].width);
  }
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
