#include "shell/apply_language.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTextEdit>
#include <QTreeWidget>

namespace qm {
namespace {

// Button texts are shown literally: '&' marks no mnemonic here.
QString Literal(const QString& text) {
  QString out = text;
  return out.replace(QLatin1Char('&'), QLatin1String("&&"));
}

// Sets the header text of the column named `key` of an item view in `window`.
bool SetColumnText(QWidget* window, const QString& key, const QString& text) {
  const auto views = window->findChildren<QAbstractItemView*>();
  for (QAbstractItemView* view : views) {
    const QStringList names = view->property("columnNames").toString().split(QLatin1Char(','));
    int column = static_cast<int>(names.indexOf(key));
    if (column < 0) continue;
    if (auto* tree = qobject_cast<QTreeWidget*>(view)) {
      if (QTreeWidgetItem* header = tree->headerItem()) header->setText(column, text);
    } else if (QAbstractItemModel* model = view->model()) {
      model->setHeaderData(column, Qt::Horizontal, text);
    }
    return true;
  }
  return false;
}

QObject* FindControl(QWidget* window, const QString& name) {
  if (window->objectName() == name) return window;
  return window->findChild<QObject*>(name);
}

}  // namespace

bool SetControlText(QObject* control, const QString& text) {
  if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(Literal(text));
  } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setText(text);
  } else if (auto* textEdit = qobject_cast<QTextEdit*>(control)) {
    textEdit->setPlainText(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
    group->setTitle(text);
  } else if (auto* action = qobject_cast<QAction*>(control)) {
    action->setText(Literal(text));
  } else {
    return false;
  }
  return true;
}

QString ControlText(const QObject* control) {
  if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(control))
    return button->text().replace(QLatin1String("&&"), QLatin1String("&"));
  if (auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
  if (auto* textEdit = qobject_cast<const QTextEdit*>(control)) return textEdit->toPlainText();
  if (auto* group = qobject_cast<const QGroupBox*>(control)) return group->title();
  if (auto* action = qobject_cast<const QAction*>(control))
    return action->text().replace(QLatin1String("&&"), QLatin1String("&"));
  return QString();
}

void ApplyLanguageSection(QWidget* window, const LanguageSection& section, LanguageForm form) {
  if (window == nullptr) return;
  for (const auto& [key, text] : section) {
    QObject* control = FindControl(window, key);
    if (control == nullptr) {
      SetColumnText(window, key, text);
      continue;
    }
    // Qt widgets take a new text whatever their enabled state, so the page form needs no
    // enable/disable round trip here.
    if (!SetControlText(control, text)) continue;
    if (form == LanguageForm::kPage) {
      if (auto* widget = qobject_cast<QWidget*>(control)) {
        widget->updateGeometry();
        if (QWidget* parent = widget->parentWidget(); parent && parent->layout())
          parent->layout()->invalidate();
      }
    }
  }
}

}  // namespace qm
