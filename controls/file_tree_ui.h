// CFileTreeUI: a tree whose nodes carry a three-state check box, a folder (expand) button and a
// visibility tag of their own.
//
// Only a change of a node's check state is a tick: rewriting a node's text, icon, data or
// visibility tag never ticks anything, so a label refresh cannot turn a half-selected node into a
// fully selected one. Nodes made without a check box stay outside the check logic: a tick passes
// them by, and they do not count when their parent's state is worked out.
#pragma once

#include <QTreeWidget>

namespace qm {

class CFileTreeUI : public QTreeWidget {
  Q_OBJECT

 public:
  explicit CFileTreeUI(QWidget* parent = nullptr);

  // Adds a node with `text` under `parent` (a root node when null), with its tag set. A node
  // with a check box starts unchecked.
  QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const QString& text, bool checkBox = true);

  // The visibility tag: a node whose tag is cleared stays hidden whatever its parent does.
  void SetNodeVisibleTag(QTreeWidgetItem* node, bool visible);
  static bool NodeVisibleTag(const QTreeWidgetItem* node);
  static bool HasCheckBox(const QTreeWidgetItem* node);

  // True when the node is on screen: its tag is set and every ancestor is expanded and shown.
  bool IsNodeShown(const QTreeWidgetItem* node) const;

  // Sets the node's check box as the user would: the node and all its descendants take `state`
  // (Checked or Unchecked), its ancestors are recomputed, then checkBoxSelectChanged is sent.
  void SetNodeChecked(QTreeWidgetItem* node, bool checked);

  // Shows `state` on the node's check box (the half-selected look included) without touching
  // its descendants and without a notification; its ancestors are recomputed. For a page that
  // mirrors ticks made elsewhere.
  void ShowNodeState(QTreeWidgetItem* node, Qt::CheckState state);

  // Expands or collapses the node as its folder button would, then sends itemExpand.
  void SetNodeExpanded(QTreeWidgetItem* node, bool expanded);

 signals:
  void itemExpand(QTreeWidgetItem* node);             // a node was expanded or collapsed
  void checkBoxSelectChanged(QTreeWidgetItem* node);  // a node's check box was toggled

 private:
  void OnItemChanged(QTreeWidgetItem* item, int column);
  void Apply(QTreeWidgetItem* node, Qt::CheckState state);
  void SetSubtree(QTreeWidgetItem* node, Qt::CheckState state);
  void RecomputeAncestors(QTreeWidgetItem* node);

  bool updating_ = false;
};

}  // namespace qm
