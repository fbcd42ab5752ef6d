#include "shell/skin_loader.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QPushButton>
#include <map>

#include "shell/events.h"
#include "ui_ContactInfo.h"
#include "ui_DecryptionWnd.h"
#include "ui_EventInfo.h"
#include "ui_MessageBox_Confirm.h"
#include "ui_MessageBox_Error.h"
#include "ui_MessageBox_Information.h"
#include "ui_MessageBox_Question.h"
#include "ui_MessageBox_Warning.h"
#include "ui_MessagesElementRecv.h"
#include "ui_MessagesElementSend.h"
#include "ui_PageItunesBackup.h"
#include "ui_PageScan.h"
#include "ui_PageSpecifyFile.h"
#include "ui_PreviewProcessWnd.h"
#include "ui_PrintWnd.h"
#include "ui_RecoverProcessWnd.h"
#include "ui_menu_assist.h"
#include "ui_skin.h"

// Resources of a static library must be registered by hand, outside any namespace.
static void InitSkinResources() {
  Q_INIT_RESOURCE(skin);
}

namespace qm {
namespace {

using FormBuilder = QWidget* (*)(QWidget* parent);

template <typename Form, typename Root = QWidget>
QWidget* Build(QWidget* parent) {
  auto* root = new Root(parent);
  Form form;
  form.setupUi(root);
  return root;
}

const std::map<QString, FormBuilder>& Forms() {
  static const std::map<QString, FormBuilder> forms = {
      {QStringLiteral("skin.ui"), &Build<Ui::skin>},
      {QStringLiteral("PageItunesBackup.ui"), &Build<Ui::PageItunesBackup>},
      {QStringLiteral("PageSpecifyFile.ui"), &Build<Ui::PageSpecifyFile>},
      {QStringLiteral("PageScan.ui"), &Build<Ui::PageScan>},
      {QStringLiteral("DecryptionWnd.ui"), &Build<Ui::DecryptionWnd>},
      {QStringLiteral("PreviewProcessWnd.ui"), &Build<Ui::PreviewProcessWnd>},
      {QStringLiteral("RecoverProcessWnd.ui"), &Build<Ui::RecoverProcessWnd>},
      {QStringLiteral("PrintWnd.ui"), &Build<Ui::PrintWnd>},
      {QStringLiteral("MessageBox_Error.ui"), &Build<Ui::MessageBox_Error>},
      {QStringLiteral("MessageBox_Confirm.ui"), &Build<Ui::MessageBox_Confirm>},
      {QStringLiteral("MessageBox_Information.ui"), &Build<Ui::MessageBox_Information>},
      {QStringLiteral("MessageBox_Warning.ui"), &Build<Ui::MessageBox_Warning>},
      {QStringLiteral("MessageBox_Question.ui"), &Build<Ui::MessageBox_Question>},
      {QStringLiteral("ContactInfo.ui"), &Build<Ui::ContactInfo>},
      {QStringLiteral("EventInfo.ui"), &Build<Ui::EventInfo>},
      {QStringLiteral("MessagesElementSend.ui"), &Build<Ui::MessagesElementSend>},
      {QStringLiteral("MessagesElementRecv.ui"), &Build<Ui::MessagesElementRecv>},
      {QStringLiteral("menu_assist.ui"), &Build<Ui::menu_assist, QFrame>},
  };
  return forms;
}

}  // namespace

void PostQmEvent(QObject* receiver, int type, intptr_t wParam, intptr_t lParam) {
  QCoreApplication::postEvent(receiver, new QmEvent(type, wParam, lParam));
}

QWidget* LoadSkin(const QString& fileName, QWidget* parent) {
  auto it = Forms().find(fileName);
  if (it == Forms().end()) return nullptr;
  InstallSkinStyle();
  QWidget* form = it->second(parent);
  PrepareForm(form);
  return form;
}

void PrepareForm(QWidget* form) {
  const auto buttons = form->findChildren<QPushButton*>();
  for (QPushButton* button : buttons) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
}

void InstallSkinStyle() {
  static bool done = false;
  if (done || qApp == nullptr) return;
  done = true;
  InitSkinResources();
  QFile sheet(QStringLiteral(":/skin.qss"));
  if (sheet.open(QIODevice::ReadOnly)) qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
  QFont font = QApplication::font();
  font.setPixelSize(12);
  QApplication::setFont(font);
}

}  // namespace qm
