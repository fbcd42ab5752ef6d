// CFileTreeCtrl: the category tree of the result page. Two root nodes hold one node per chosen
// category, labelled with its count ("Camera Roll (3)"); Messages, Contacts, Call History, Notes
// and WhatsApp each have a child node (user data "D") that lists only their deleted records.
// Nodes stay hidden until their category is published with records. The tree reads counts and
// ticks from the ResultSet and writes only its own nodes.
#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <optional>

#include "engine/scan_category.h"
#include "results/result_set.h"

class QTreeWidgetItem;

namespace qm {

class CFileTreeUI;

// The labels of the tree, each a base text followed by "(n)" ("Camera Roll (0)").
struct TreeTexts {
  QString photosRoot = QStringLiteral("Photos & Videos");
  QString messagesRoot = QStringLiteral("Messages & Call logs");
  QString deleted = QStringLiteral("Deleted (0)");
  std::array<QString, kScanCategoryCount> nodes;
  TreeTexts();  // the English defaults
};

// Language key of a category node's label ("NodeCameraRoll").
const char* TreeNodeKey(ScanCategory category);

// What a node shows when it is selected.
struct TreeTarget {
  ScanCategory category;
  bool deletedOnly = false;  // a "D" node
};

class CFileTreeCtrl : public QObject {
  Q_OBJECT

 public:
  CFileTreeCtrl(CFileTreeUI* tree, const ResultSet& results);

  // Clears the tree and adds the roots and a hidden node for each category of `chosen`.
  void Build(const ScanOptions& chosen);
  void Clear();
  // Shows the nodes of the published categories, each labelled with its count.
  void RefreshCounts();
  void SetTexts(const TreeTexts& texts);

  QTreeWidgetItem* Node(ScanCategory category) const;
  QTreeWidgetItem* DeletedNode(ScanCategory category) const;
  std::optional<TreeTarget> TargetOf(const QTreeWidgetItem* node) const;
  // The categories a node's check box stands for: its own, or those of a root's children.
  std::vector<ScanCategory> CategoriesUnder(const QTreeWidgetItem* node) const;
  // The first node shown in tree order, or null.
  QTreeWidgetItem* FirstShownNode() const;
  // Mirrors the ResultSet's ticks of `category` on its node (and its root).
  void ShowTicks(ScanCategory category);

  // "Camera Roll " + "(3)": the label up to its first "(" followed by the count.
  static QString Label(const QString& text, size_t count);

 private:
  void Relabel(QTreeWidgetItem* node, const QString& base, size_t count);

  CFileTreeUI* tree_;
  const ResultSet& results_;
  TreeTexts texts_;
  QTreeWidgetItem* roots_[2] = {nullptr, nullptr};
  std::array<QTreeWidgetItem*, kScanCategoryCount> nodes_{};
  std::array<QTreeWidgetItem*, kScanCategoryCount> deletedNodes_{};
};

}  // namespace qm
