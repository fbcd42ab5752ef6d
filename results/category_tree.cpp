/*
 * Keeps a two-root Qt tree of scan categories on a CFileTreeUI, reading counts and tick states
 * from a ResultSet that it holds by reference. Build creates every node hidden and stores it in
 * per-category arrays. RefreshCounts then relabels the nodes with their counts and shows those
 * whose category is published with records; a root shows once any of its children shows. Each
 * category node and its deleted-records child carry the category number in an item data role,
 * which TargetOf and CategoriesUnder read back from a clicked node.
 */
#include "results/category_tree.h"

#include <QIcon>
#include <QTreeWidgetItem>

#include "controls/file_tree_ui.h"
#include "engine/category_table.h"
#include "results/result_list_model.h"

namespace qm {
namespace {

using SC = ScanCategory;

// Only category nodes and their deleted children hold data in this role. Roots have none, so
// TargetOf returns nullopt for them.
constexpr int kCategoryRole = Qt::UserRole + 10;  // the category number
// Only the deleted-records child stores "D". On a category node the role is empty, so TargetOf
// sets deletedOnly to false.
constexpr int kViewRole = Qt::UserRole;           // "D": the category's deleted records only

bool HasDeletedView(SC c) {
  return InfoOf(c).hasDeleted;
}

// Categories a scan fills; the others are offered but never scanned.
bool Fillable(SC c) {
  return InfoOf(c).step != ScanStep::kNone;
}

// Any state other than all or none is shown as partially checked.
Qt::CheckState CheckOf(TickState state) {
  return state == TickState::kAll    ? Qt::Checked
         : state == TickState::kNone ? Qt::Unchecked
                                     : Qt::PartiallyChecked;
}

}  // namespace

// The default labels come from the category table, indexed by category number.
TreeTexts::TreeTexts() {
  for (size_t i = 0; i < kScanCategoryCount; ++i)
    nodes[i] = QString::fromLatin1(InfoOf(static_cast<SC>(i)).treeText);
}

const char* TreeNodeKey(ScanCategory category) {
  // The table's names are literals, so each ends with a null.
  return InfoOf(category).treeKey.data();
}

CFileTreeCtrl::CFileTreeCtrl(CFileTreeUI* tree, const ResultSet& results)
    : tree_(tree), results_(results) {}

// With "Camera Roll (0)" and a count of 3, the first "(" is at index 12. left(12) keeps "Camera
// Roll " with its trailing space, so the result is "Camera Roll (3)". A text without "(" gets the
// count appended directly.
QString CFileTreeCtrl::Label(const QString& text, size_t count) {
  const qsizetype open = text.indexOf(QLatin1Char('('));
  return (open < 0 ? text : text.left(open)) + QStringLiteral("(%1)").arg(count);
}

void CFileTreeCtrl::Clear() {
  tree_->clear();
  // Once the widget is cleared, the stored item pointers must not be followed, so every array is
  // reset before Node, RefreshCounts or SetTexts can use them.
  roots_[0] = roots_[1] = nullptr;
  nodes_.fill(nullptr);
  deletedNodes_.fill(nullptr);
}

void CFileTreeCtrl::Build(const ScanOptions& chosen) {
  Clear();
  // `i` selects the slot in roots_. Categories are visited in table order, and only those of this
  // root that `chosen` includes get a node.
  const auto addRoot = [&](int i, const QString& text, TreeRoot root) {
    roots_[i] = tree_->AddNode(nullptr, text);
    for (const CategoryInfo& info : Categories()) {
      const SC c = info.category;
      if (info.root != root || !chosen.Has(c)) continue;
      QTreeWidgetItem* node = tree_->AddNode(roots_[i], texts_.nodes[static_cast<size_t>(c)]);
      node->setIcon(0, QIcon(CategoryIconPath(c)));
      node->setData(0, kCategoryRole, static_cast<int>(c));
      tree_->ShowNodeState(node, Qt::Checked);  // a category's records start ticked
      // Every node starts hidden; RefreshCounts shows it once its category is published with
      // records.
      tree_->SetNodeVisibleTag(node, false);
      nodes_[static_cast<size_t>(c)] = node;
      // Only categories whose table entry has hasDeleted get a deleted child. That child has no
      // check box and carries the parent's category number.
      if (!HasDeletedView(c)) continue;
      QTreeWidgetItem* deleted = tree_->AddNode(node, texts_.deleted, /*checkBox=*/false);
      deleted->setIcon(0, QIcon(QStringLiteral(":/images/record_deleted.svg")));
      deleted->setData(0, kCategoryRole, static_cast<int>(c));
      deleted->setData(0, kViewRole, QStringLiteral("D"));
      tree_->SetNodeVisibleTag(deleted, false);
      deletedNodes_[static_cast<size_t>(c)] = deleted;
    }
    // The root also starts hidden until RefreshCounts finds a shown child.
    tree_->SetNodeVisibleTag(roots_[i], false);
  };
  addRoot(0, texts_.photosRoot, TreeRoot::kPhotos);
  addRoot(1, texts_.messagesRoot, TreeRoot::kMessages);
}

void CFileTreeCtrl::Relabel(QTreeWidgetItem* node, const QString& base, size_t count) {
  const QString label = Label(base, count);
  // An unchanged label is left alone, so repeated refreshes do not touch the item.
  if (node->text(0) == label) return;
  node->setText(0, label);
  node->setToolTip(0, label);
}

void CFileTreeCtrl::RefreshCounts() {
  for (size_t i = 0; i < kScanCategoryCount; ++i) {
    QTreeWidgetItem* node = nodes_[i];
    if (node == nullptr) continue;
    const auto c = static_cast<SC>(i);
    if (!Fillable(c)) continue;  // "Reminder (0)" and its like never change
    // A node is shown only when its category is both published and non-empty; an unpublished
    // category with records stays hidden.
    const bool shown = results_.Published(c) && results_.Count(c) > 0;
    Relabel(node, texts_.nodes[i], results_.Count(c));
    // Ticks are mirrored only when a node goes from hidden to shown, so the check state of a node
    // that is already shown is not reset on every refresh.
    if (shown != CFileTreeUI::NodeVisibleTag(node)) {
      tree_->SetNodeVisibleTag(node, shown);
      if (shown) ShowTicks(c);
    }
    if (QTreeWidgetItem* deleted = deletedNodes_[i]) {
      const size_t n = results_.DeletedCount(c);
      Relabel(deleted, texts_.deleted, n);
      // The deleted child shows only under a shown parent and with at least one deleted record.
      // Whenever its visibility changes, the parent is expanded.
      if ((shown && n > 0) != CFileTreeUI::NodeVisibleTag(deleted)) {
        tree_->SetNodeVisibleTag(deleted, shown && n > 0);
        node->setExpanded(true);
      }
    }
  }
  // A root is shown when at least one direct child is tagged visible; the inner loop stops at the
  // first one it finds.
  for (QTreeWidgetItem* root : roots_) {
    if (root == nullptr) continue;
    bool any = false;
    for (int i = 0; i < root->childCount() && !any; ++i)
      any = CFileTreeUI::NodeVisibleTag(root->child(i));
    if (any != CFileTreeUI::NodeVisibleTag(root)) {
      tree_->SetNodeVisibleTag(root, any);
      root->setExpanded(true);
    }
  }
}

void CFileTreeCtrl::SetTexts(const TreeTexts& texts) {
  texts_ = texts;
  if (roots_[0]) roots_[0]->setText(0, texts_.photosRoot);
  if (roots_[1]) roots_[1]->setText(0, texts_.messagesRoot);
  for (size_t i = 0; i < kScanCategoryCount; ++i) {
    const auto c = static_cast<SC>(i);
    // Categories that are never filled keep the count 0, the same label RefreshCounts leaves them
    // with.
    if (nodes_[i]) Relabel(nodes_[i], texts_.nodes[i], Fillable(c) ? results_.Count(c) : 0);
    if (deletedNodes_[i]) Relabel(deletedNodes_[i], texts_.deleted, results_.DeletedCount(c));
  }
}

QTreeWidgetItem* CFileTreeCtrl::Node(ScanCategory category) const {
  return nodes_[static_cast<size_t>(category)];
}

QTreeWidgetItem* CFileTreeCtrl::DeletedNode(ScanCategory category) const {
  return deletedNodes_[static_cast<size_t>(category)];
}

std::optional<TreeTarget> CFileTreeCtrl::TargetOf(const QTreeWidgetItem* node) const {
  if (node == nullptr || !node->data(0, kCategoryRole).isValid()) return std::nullopt;
  // The stored int is the category number that Build wrote, so it converts back to a valid
  // ScanCategory.
  TreeTarget target{static_cast<SC>(node->data(0, kCategoryRole).toInt())};
  target.deletedOnly = node->data(0, kViewRole).toString() == QLatin1String("D");
  return target;
}

// A category node or deleted node gives its own category. A root gives the categories of its
// direct children. A null node gives an empty list.
std::vector<ScanCategory> CFileTreeCtrl::CategoriesUnder(const QTreeWidgetItem* node) const {
  std::vector<ScanCategory> categories;
  if (const auto target = TargetOf(node)) {
    categories.push_back(target->category);
    return categories;
  }
  for (int i = 0; node != nullptr && i < node->childCount(); ++i) {
    if (const auto target = TargetOf(node->child(i))) categories.push_back(target->category);
  }
  return categories;
}

// Searches the photos root and then the messages root, looking only at their direct children.
QTreeWidgetItem* CFileTreeCtrl::FirstShownNode() const {
  for (QTreeWidgetItem* root : roots_) {
    if (root == nullptr) continue;
    for (int i = 0; i < root->childCount(); ++i) {
      if (CFileTreeUI::NodeVisibleTag(root->child(i))) return root->child(i);
    }
  }
  return nullptr;
}

void CFileTreeCtrl::ShowTicks(ScanCategory category) {
  QTreeWidgetItem* node = Node(category);
  // Does nothing for a category without a node or not yet published. Otherwise kAll maps to
  // Checked, kNone to Unchecked, and anything else to PartiallyChecked.
  if (node == nullptr || !results_.Published(category)) return;
  tree_->ShowNodeState(node, CheckOf(results_.StateOf(category)));
}

}  // namespace qm
