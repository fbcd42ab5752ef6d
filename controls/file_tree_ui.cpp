#include "controls/file_tree_ui.h"

#include <QHeaderView>

namespace qm {
namespace {

constexpr int kVisibleTagRole = Qt::UserRole + 1;  // false when the tag is cleared

}  // namespace

CFileTreeUI::CFileTreeUI(QWidget* parent) : QTreeWidget(parent) {
  setColumnCount(1);
  setHeaderHidden(true);
  setExpandsOnDoubleClick(true);  // a double click toggles the folder button
  connect(this, &QTreeWidget::itemChanged, this, &CFileTreeUI::OnItemChanged);
  connect(this, &QTreeWidget::itemExpanded, this, &CFileTreeUI::itemExpand);
  connect(this, &QTreeWidget::itemCollapsed, this, &CFileTreeUI::itemExpand);
}

QTreeWidgetItem* CFileTreeUI::AddNode(QTreeWidgetItem* parent, const QString& text) {
  updating_ = true;
  auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
  node->setText(0, text);
  node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  node->setCheckState(0, Qt::Unchecked);
  node->setData(0, kVisibleTagRole, true);
  updating_ = false;
  if (parent) RecomputeAncestors(node);
  return node;
}

void CFileTreeUI::SetNodeVisibleTag(QTreeWidgetItem* node, bool visible) {
  node->setData(0, kVisibleTagRole, visible);
  node->setHidden(!visible);
}

bool CFileTreeUI::NodeVisibleTag(const QTreeWidgetItem* node) {
  return node->data(0, kVisibleTagRole).toBool();
}

bool CFileTreeUI::IsNodeShown(const QTreeWidgetItem* node) const {
  if (node->isHidden()) return false;
  for (const QTreeWidgetItem* p = node->parent(); p; p = p->parent()) {
    if (p->isHidden() || !p->isExpanded()) return false;
  }
  return true;
}

void CFileTreeUI::SetNodeChecked(QTreeWidgetItem* node, bool checked) {
  // Goes through itemChanged exactly as a click on the check box does.
  node->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void CFileTreeUI::SetNodeExpanded(QTreeWidgetItem* node, bool expanded) {
  if (node->isExpanded() == expanded) {
    emit itemExpand(node);
    return;
  }
  node->setExpanded(expanded);  // itemExpanded / itemCollapsed send itemExpand
}

void CFileTreeUI::OnItemChanged(QTreeWidgetItem* item, int column) {
  if (updating_ || column != 0) return;
  updating_ = true;
  // A click on a half-selected box selects it fully: the half flag is cleared first.
  Qt::CheckState state = item->checkState(0) == Qt::Unchecked ? Qt::Unchecked : Qt::Checked;
  SetSubtree(item, state);
  updating_ = false;
  RecomputeAncestors(item);
  emit checkBoxSelectChanged(item);
}

void CFileTreeUI::SetSubtree(QTreeWidgetItem* node, Qt::CheckState state) {
  node->setCheckState(0, state);
  for (int i = 0; i < node->childCount(); ++i)
    SetSubtree(node->child(i), state);
}

void CFileTreeUI::RecomputeAncestors(QTreeWidgetItem* node) {
  updating_ = true;
  for (QTreeWidgetItem* a = node->parent(); a; a = a->parent()) {
    int selected = 0;
    bool half = false;
    for (int i = 0; i < a->childCount(); ++i) {
      Qt::CheckState s = a->child(i)->checkState(0);
      if (s == Qt::Checked) ++selected;
      if (s == Qt::PartiallyChecked) half = true;
    }
    Qt::CheckState next = Qt::Unchecked;
    if (selected == a->childCount() && selected > 0) {
      next = Qt::Checked;
    } else if (selected > 0 || half) {
      next = Qt::PartiallyChecked;
    }
    a->setCheckState(0, next);
  }
  updating_ = false;
}

}  // namespace qm
