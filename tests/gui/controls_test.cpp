#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

#include "controls/button_gif_ui.h"
#include "controls/file_tree_ui.h"
#include "controls/label_ex_ui.h"
#include "gui_test_env.h"
#include "shell/skin_loader.h"

namespace qm {
namespace {

class FileTreeTest : public ::testing::Test {
 protected:
  // root
  //   a: a1 (a1x, a1y), a2
  //   b
  void SetUp() override {
    root = tree.AddNode(nullptr, QStringLiteral("root"));
    a = tree.AddNode(root, QStringLiteral("a"));
    a1 = tree.AddNode(a, QStringLiteral("a1"));
    a1x = tree.AddNode(a1, QStringLiteral("a1x"));
    a1y = tree.AddNode(a1, QStringLiteral("a1y"));
    a2 = tree.AddNode(a, QStringLiteral("a2"));
    b = tree.AddNode(root, QStringLiteral("b"));
    tree.show();
  }
  static Qt::CheckState S(QTreeWidgetItem* n) { return n->checkState(0); }

  CFileTreeUI tree;
  QTreeWidgetItem *root, *a, *a1, *a1x, *a1y, *a2, *b;
};

TEST_F(FileTreeTest, ChecksPropagateThroughAllLevels) {
  QSignalSpy changed(&tree, &CFileTreeUI::checkBoxSelectChanged);
  tree.SetNodeChecked(root, true);
  for (auto* n : {root, a, a1, a1x, a1y, a2, b})
    EXPECT_EQ(S(n), Qt::Checked) << n->text(0).toStdString();
  EXPECT_EQ(changed.count(), 1);  // descendants change silently

  tree.SetNodeChecked(a1y, false);
  EXPECT_EQ(S(a1), Qt::PartiallyChecked);
  EXPECT_EQ(S(a), Qt::PartiallyChecked);
  EXPECT_EQ(S(root), Qt::PartiallyChecked);
  EXPECT_EQ(S(b), Qt::Checked);

  // A half-selected node toggled by the user becomes fully selected, with all below it.
  a1->setCheckState(0, Qt::Checked);
  EXPECT_EQ(S(a1y), Qt::Checked);
  EXPECT_EQ(S(root), Qt::Checked);

  // Clearing the last selected children leaves the parents unselected.
  tree.SetNodeChecked(a, false);
  EXPECT_EQ(S(root), Qt::PartiallyChecked);
  tree.SetNodeChecked(b, false);
  EXPECT_EQ(S(root), Qt::Unchecked);
  // A half-selected grandchild alone makes its ancestors half-selected.
  tree.SetNodeChecked(a1x, true);
  EXPECT_EQ(S(a1), Qt::PartiallyChecked);
  EXPECT_EQ(S(a), Qt::PartiallyChecked);
  EXPECT_EQ(S(root), Qt::PartiallyChecked);
  EXPECT_EQ(changed.count(), 6);
  EXPECT_EQ(changed.last().at(0).value<QTreeWidgetItem*>(), a1x);
}

// Label refreshes and tag changes are no ticks: a half-selected node keeps its look and no
// notification goes out; a click on a child's box still is one.
TEST_F(FileTreeTest, OnlyCheckStateChangesTick) {
  tree.SetNodeChecked(root, true);
  tree.SetNodeChecked(a2, false);
  ASSERT_EQ(S(a), Qt::PartiallyChecked);
  QSignalSpy changed(&tree, &CFileTreeUI::checkBoxSelectChanged);
  for (int round = 1; round <= 3; ++round) {
    a->setText(0, QStringLiteral("a(%1)").arg(round));
    root->setText(0, QStringLiteral("root(%1)").arg(round));
    a->setIcon(0, QIcon());
    a->setData(0, Qt::UserRole, round);
  }
  tree.SetNodeVisibleTag(b, false);
  tree.SetNodeVisibleTag(b, true);
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(S(a), Qt::PartiallyChecked);
  EXPECT_EQ(S(a2), Qt::Unchecked);
  EXPECT_EQ(S(a1x), Qt::Checked);
  EXPECT_EQ(S(root), Qt::PartiallyChecked);

  tree.SetNodeExpanded(root, true);
  tree.SetNodeExpanded(a, true);
  QApplication::processEvents();
  const QRect row = tree.visualItemRect(a2);
  QStyleOptionViewItem option;
  option.initFrom(&tree);
  option.rect = row;
  option.features |= QStyleOptionViewItem::HasCheckIndicator;
  const QRect box =
      tree.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &tree);
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, box.center());
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.last().at(0).value<QTreeWidgetItem*>(), a2);
  EXPECT_EQ(S(a2), Qt::Checked);
  EXPECT_EQ(S(a), Qt::Checked);
  EXPECT_EQ(S(root), Qt::Checked);

  // A node shown in a state chosen elsewhere keeps its children and sends nothing.
  tree.ShowNodeState(a, Qt::PartiallyChecked);
  EXPECT_EQ(S(a1x), Qt::Checked);
  EXPECT_EQ(S(root), Qt::PartiallyChecked);
  a->setText(0, QStringLiteral("a(9)"));
  EXPECT_EQ(S(a), Qt::PartiallyChecked);
  EXPECT_EQ(changed.count(), 1);
}

// A node without a check box is passed by a tick and does not count for its parent.
TEST_F(FileTreeTest, NodesWithoutCheckBoxStayOutside) {
  QTreeWidgetItem* view = tree.AddNode(b, QStringLiteral("deleted only"), /*checkBox=*/false);
  tree.SetNodeChecked(b, true);
  EXPECT_EQ(S(b), Qt::Checked);
  EXPECT_FALSE(view->data(0, Qt::CheckStateRole).isValid());
  tree.SetNodeChecked(b, false);
  EXPECT_EQ(S(b), Qt::Unchecked);
  EXPECT_FALSE(view->data(0, Qt::CheckStateRole).isValid());
}

TEST_F(FileTreeTest, ExpandRulesAndVisibilityTags) {
  QSignalSpy expanded(&tree, &CFileTreeUI::itemExpand);
  tree.SetNodeExpanded(root, true);
  tree.SetNodeExpanded(a, true);
  EXPECT_TRUE(tree.IsNodeShown(a1));
  EXPECT_FALSE(tree.IsNodeShown(a1x));  // a1 is collapsed
  tree.SetNodeExpanded(a1, true);
  EXPECT_TRUE(tree.IsNodeShown(a1x));

  tree.SetNodeVisibleTag(a2, false);
  EXPECT_FALSE(tree.IsNodeShown(a2));

  // Collapsing and expanding again restores exactly the nodes whose parents are expanded.
  tree.SetNodeExpanded(a1, false);
  tree.SetNodeExpanded(root, false);
  EXPECT_FALSE(tree.IsNodeShown(a));
  tree.SetNodeExpanded(root, true);
  EXPECT_TRUE(tree.IsNodeShown(a1));
  EXPECT_FALSE(tree.IsNodeShown(a1x));
  EXPECT_FALSE(tree.IsNodeShown(a2));  // its tag is cleared: it stays hidden
  EXPECT_TRUE(tree.IsNodeShown(b));
  EXPECT_EQ(expanded.count(), 6);

  // A double click toggles the folder button.
  tree.AddNode(b, QStringLiteral("b1"));
  QApplication::processEvents();
  QRect rect = tree.visualItemRect(b);
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, rect.center());
  QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, rect.center());
  EXPECT_TRUE(b->isExpanded());
}

TEST(ButtonGifTest, TimerFollowsStartStopAndVisibility) {
  InstallSkinStyle();  // registers the skin's images
  CButtonGifUI button;
  button.resize(48, 48);
  ASSERT_TRUE(button.SetNormalGifFile(QStringLiteral(":/images/loading.gif")));
  EXPECT_EQ(button.FrameCount(), 8);
  button.show();
  EXPECT_FALSE(button.IsAnimating());

  button.StartAnimation();
  EXPECT_TRUE(button.IsAnimating());
  EXPECT_EQ(button.CurrentDelay(), 100);
  for (int i = 0; i < 100 && button.CurrentFrame() < 2; ++i)
    QTest::qWait(20);
  EXPECT_GE(button.CurrentFrame(), 2);

  button.StopAnimation();
  EXPECT_FALSE(button.IsAnimating());
  const int still = button.CurrentFrame();
  QTest::qWait(250);
  EXPECT_EQ(button.CurrentFrame(), still);

  button.StartAnimation();
  button.hide();
  EXPECT_FALSE(button.IsAnimating());
  button.show();
  EXPECT_FALSE(button.IsAnimating());  // only StartAnimation starts it again
  button.StartAnimation();
  EXPECT_TRUE(button.IsAnimating());

  // A file that is no GIF leaves a plain button that never animates.
  EXPECT_FALSE(button.SetNormalGifFile(QStringLiteral(":/skin.qss")));
  EXPECT_FALSE(button.HasAnimation());
  EXPECT_FALSE(button.IsAnimating());
  button.StartAnimation();
  EXPECT_FALSE(button.IsAnimating());
  EXPECT_FALSE(button.grab().isNull());
}

TEST(ButtonGifTest, SkinFormsLoadTheirAnimations) {
  std::unique_ptr<QWidget> page(LoadSkin(QStringLiteral("PageScan.ui"), nullptr));
  ASSERT_TRUE(page);
  auto* loading = page->findChild<CButtonGifUI*>(QStringLiteral("BtnGifLoading"));
  ASSERT_NE(loading, nullptr);
  EXPECT_TRUE(loading->HasAnimation());
  EXPECT_NE(page->findChild<CFileTreeUI*>(QStringLiteral("NodeTree")), nullptr);
  std::unique_ptr<QWidget> send(LoadSkin(QStringLiteral("MessagesElementSend.ui"), nullptr));
  ASSERT_TRUE(send);
  EXPECT_NE(send->findChild<CLabelExUI*>(QStringLiteral("LblContent")), nullptr);
}

TEST(LabelExTest, PlainOrFormattedText) {
  CLabelExUI label;
  label.setText(QStringLiteral("<b>x</b>"));
  EXPECT_FALSE(label.ShowHtml());
  EXPECT_EQ(label.textFormat(), Qt::PlainText);
  label.SetShowHtml(true);
  EXPECT_EQ(label.textFormat(), Qt::RichText);
  label.SetTextPadding(QMargins(4, 5, 6, 7));
  EXPECT_EQ(label.TextPadding(), QMargins(4, 5, 6, 7));
}

}  // namespace
}  // namespace qm
