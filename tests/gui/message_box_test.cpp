#include "shell/message_box.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include "gui_test_env.h"
#include "shell/language_store.h"

namespace qm {
namespace {

using test::ProgramFolder;
using test::WhenModal;

QString Label(QWidget* w, const char* name) {
  auto* label = w->findChild<QLabel*>(QString::fromLatin1(name));
  return label ? label->text() : QStringLiteral("<none>");
}

bool Shown(QWidget* w, const char* name) {
  auto* child = w->findChild<QWidget*>(QString::fromLatin1(name));
  return child && child->isVisible();
}

void Click(QWidget* w, const char* name) {
  auto* button = w->findChild<QAbstractButton*>(QString::fromLatin1(name));
  ASSERT_NE(button, nullptr) << name;
  QTest::mouseClick(button, Qt::LeftButton);
}

TEST(MessageBoxTest, KindsTitlesAndButtons) {
  ProgramFolder folder;
  const struct {
    int value;
    const char* title;
    bool cancel;
  } cases[] = {{0, "Error", false},   {1, "Confirm", true},  {2, "Information", false},
               {3, "Warning", false}, {4, "Question", true}, {7, "Error", false},
               {-1, "Error", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    WhenModal([&](QWidget* box) {
      EXPECT_EQ(Label(box, "title"), QString::fromLatin1(c.title));
      EXPECT_EQ(Label(box, "message"), QStringLiteral("Body <b>text</b>"));
      EXPECT_TRUE(Shown(box, "okbtn"));
      EXPECT_EQ(Shown(box, "cancelbtn"), c.cancel);
      EXPECT_TRUE(Shown(box, "closebtn"));
      EXPECT_EQ(box->size(), QSize(550, 200));
      Click(box, "okbtn");
    });
    EXPECT_EQ(ShowMessageBox(std::nullopt, MessageBoxKindFromValue(c.value), nullptr,
                             QStringLiteral("Body <b>text</b>"), 550, 200),
              kResultOk);
  }
}

TEST(MessageBoxTest, ResultsOfEachWayOut) {
  ProgramFolder folder;
  const struct {
    const char* what;
    std::function<void(QWidget*)> act;
    int result;
  } cases[] = {
      {"okbtn", [](QWidget* b) { Click(b, "okbtn"); }, kResultOk},
      {"cancelbtn", [](QWidget* b) { Click(b, "cancelbtn"); }, kResultCancel},
      {"closebtn", [](QWidget* b) { Click(b, "closebtn"); }, kResultCancel},
      {"Escape", [](QWidget* b) { QTest::keyClick(b, Qt::Key_Escape); }, kResultCancel},
      {"window close", [](QWidget* b) { b->close(); }, kResultCancel},
      {"Enter, then OK",
       [](QWidget* b) {
         QTest::keyClick(b, Qt::Key_Return);
         QTest::keyClick(b->findChild<QWidget*>(QStringLiteral("okbtn")), Qt::Key_Enter);
         EXPECT_TRUE(b->isVisible());  // Enter closes nothing, not even on a focused button
         Click(b, "okbtn");
       },
       kResultOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WhenModal(c.act);
    EXPECT_EQ(ShowMessageBox(QStringLiteral("Own title"), MessageBoxKind::kQuestion, nullptr,
                             QStringLiteral("?"), 550, 200),
              c.result);
  }
}

TEST(MessageBoxTest, LanguageSectionRenamesButtonsAndMissingTextsStayEmpty) {
  ProgramFolder folder;
  folder.Write(QStringLiteral("Languages/English.ini"),
               "[MessageBox]\nokbtn=Fine\ncancelbtn=No way\nnosuchbutton=x\n");
  folder.ReloadStore();
  WhenModal([](QWidget* box) {
    EXPECT_EQ(box->findChild<QAbstractButton*>(QStringLiteral("okbtn"))->text(),
              QStringLiteral("Fine"));
    EXPECT_EQ(box->findChild<QAbstractButton*>(QStringLiteral("cancelbtn"))->text(),
              QStringLiteral("No way"));
    EXPECT_EQ(Label(box, "title"), QString());  // no "Messages" section: empty default title
    QTest::keyClick(box, Qt::Key_Escape);
  });
  EXPECT_EQ(ShowMessageBox(std::nullopt, MessageBoxKind::kConfirm, nullptr, QString(), 430, 170),
            kResultCancel);
}

TEST(MessageBoxTest, PreparedWarningBoxShowsCancelOnlyWhenAsked) {
  ProgramFolder folder;
  QWidget owner;
  owner.resize(1000, 665);
  owner.show();
  CMessageBox* box = PrepareWarningBox(&owner);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Kind(), MessageBoxKind::kWarning);
  EXPECT_EQ(box->size(), QSize(550, 200));
  EXPECT_LE((box->geometry().center() - owner.frameGeometry().center()).manhattanLength(), 2);
  box->SetTitle(QStringLiteral("T"));
  box->SetMessage(QStringLiteral("M"));
  box->Control(QStringLiteral("cancelbtn"))->setVisible(true);
  WhenModal([](QWidget* b) {
    EXPECT_EQ(Label(b, "title"), QStringLiteral("T"));
    EXPECT_TRUE(Shown(b, "cancelbtn"));
    Click(b, "cancelbtn");
  });
  EXPECT_EQ(box->ShowModal(), kResultCancel);
  box->Release();
}

}  // namespace
}  // namespace qm
