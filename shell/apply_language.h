// Copying a language section's texts onto the controls of a window.
#pragma once

#include <QString>

#include "shell/language_store.h"

class QObject;
class QWidget;

namespace qm {

enum class LanguageForm {
  kPage,   // main window and pages: disabled controls take the text too; parents relayout
  kPopUp,  // message boxes, menus, pop-ups: the text only
};

// For every key of `section`, in key order, sets the text of the control of that name inside
// `window` (the window itself included). Keys naming no control are skipped. A column of an
// item view is found through the view's "columnNames" property (a comma-separated list of the
// header items' names).
void ApplyLanguageSection(QWidget* window, const LanguageSection& section, LanguageForm form);

// Sets the text a control shows: labels, buttons, check boxes, options, edits, text views,
// group boxes and actions. Returns false for an object that shows no text.
bool SetControlText(QObject* control, const QString& text);

// The text a control shows, as SetControlText sets it.
QString ControlText(const QObject* control);

}  // namespace qm
