#include "controls/file_tree_ui.h"

#include <QHeaderView>

namespace qm {
namespace {

constexpr int kVisibleTagRole = Qt::UserRole + 1;  // false when the tag is cleared
constexpr int kShownStateRole = Qt::UserRole + 2;  // the check state the tree last applied

Qt::CheckState ShownState(const QTreeWidgetItem* node) {
  return static_cast<Qt::CheckState>(node->data(0, kShownStateRole).toInt());
}

}  // namespace

CFileTreeUI::CFileTreeUI(QWidget* parent) : QTreeWidget(parent) {
  setColumnCount(1);
  setHeaderHidden(true);
  setExpandsOnDoubleClick(true);  // a double click toggles the folder button
  connect(this, &QTreeWidget::itemChanged, this, &CFileTreeUI::OnItemChanged);
  connect(this, &QTreeWidget::itemExpanded, this, &CFileTreeUI::itemExpand);
  connect(this, &QTreeWidget::itemCollapsed, this, &CFileTreeUI::itemExpand);
}

QTreeWidgetItem* CFileTreeUI::AddNode(QTreeWidgetItem* parent, const QString& text, bool checkBox) {
  updating_ = true;
  auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
  node->setText(0, text);
  node->setData(0, kVisibleTagRole, true);
  if (checkBox) {
    node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    node->setCheckState(0, Qt::Unchecked);
    node->setData(0, kShownStateRole, static_cast<int>(Qt::Unchecked));
  } else {
    node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  }
  updating_ = false;
  if (parent && checkBox) RecomputeAncestors(node);
  return node;
}

void CFileTreeUI::SetNodeVisibleTag(QTreeWidgetItem* node, bool visible) {
  node->setData(0, kVisibleTagRole, visible);
  node->setHidden(!visible);
}

bool CFileTreeUI::NodeVisibleTag(const QTreeWidgetItem* node) {
  return node->data(0, kVisibleTagRole).toBool();
}

bool CFileTreeUI::HasCheckBox(const QTreeWidgetItem* node) {
  return (node->flags() & Qt::ItemIsUserCheckable) != 0;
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

void CFileTreeUI::ShowNodeState(QTreeWidgetItem* node, Qt::CheckState state) {
  if (!HasCheckBox(node)) return;
  Apply(node, state);
  RecomputeAncestors(node);
}

void CFileTreeUI::SetNodeExpanded(QTreeWidgetItem* node, bool expanded) {
  if (node->isExpanded() == expanded) {
    emit itemExpand(node);
    return;
  }
  node->setExpanded(expanded);  // itemExpanded / itemCollapsed send itemExpand
}

void CFileTreeUI::OnItemChanged(QTreeWidgetItem* item, int column) {
  if (updating_ || column != 0 || !HasCheckBox(item)) return;
  // Text, icon, data and tag changes arrive here too: only a new check state is a tick.
  if (item->checkState(0) == ShownState(item)) return;
  // A click on a half-selected box selects it fully: the half flag is cleared first.
  Qt::CheckState state = item->checkState(0) == Qt::Unchecked ? Qt::Unchecked : Qt::Checked;
  SetSubtree(item, state);
  RecomputeAncestors(item);
  emit checkBoxSelectChanged(item);
}

void CFileTreeUI::Apply(QTreeWidgetItem* node, Qt::CheckState state) {
  const bool was = updating_;
  updating_ = true;
  node->setCheckState(0, state);
  node->setData(0, kShownStateRole, static_cast<int>(state));
  updating_ = was;
}

void CFileTreeUI::SetSubtree(QTreeWidgetItem* node, Qt::CheckState state) {
  if (HasCheckBox(node)) Apply(node, state);
  for (int i = 0; i < node->childCount(); ++i)
    SetSubtree(node->child(i), state);
}

void CFileTreeUI::RecomputeAncestors(QTreeWidgetItem* node) {
  for (QTreeWidgetItem* a = node->parent(); a; a = a->parent()) {
    if (!HasCheckBox(a)) continue;
    int boxes = 0;
    int selected = 0;
    bool half = false;
    for (int i = 0; i < a->childCount(); ++i) {
      const QTreeWidgetItem* child = a->child(i);
      if (!HasCheckBox(child)) continue;
      ++boxes;
      Qt::CheckState s = child->checkState(0);
      if (s == Qt::Checked) ++selected;
      if (s == Qt::PartiallyChecked) half = true;
    }
    if (boxes == 0) continue;  // nothing below it takes part: it keeps its own state
    Qt::CheckState next = Qt::Unchecked;
    if (selected == boxes) {
      next = Qt::Checked;
    } else if (selected > 0 || half) {
      next = Qt::PartiallyChecked;
    }
    Apply(a, next);
  }
}

}  // namespace qm
