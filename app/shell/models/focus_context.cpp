#include "shell/models/focus_context.h"

#include "session/edit_session.h"

#include <QGuiApplication>
#include <QVariant>

namespace vornel::shell {

FocusContext::FocusContext(QObject *parent) : QObject(parent) {
  connect(qGuiApp, &QGuiApplication::focusObjectChanged, this, &FocusContext::refresh);
  refresh();
}

void FocusContext::refresh() {
  const bool editing = editsText(QGuiApplication::focusObject());
  if (editing == editingText_) return;
  editingText_ = editing;
  emit isEditingTextChanged(editing);
}

session::EditSession *FocusContext::editSession() const {
  return static_cast<session::EditSession *>(editSession_.data());
}

void FocusContext::setEditSession(session::EditSession *session) {
  if (session == editSession()) return;
  editSession_ = session;
  emit editSessionChanged();
}

// The widget classes are named rather than linked, so that this model needs
// no widget library.
bool FocusContext::editsText(const QObject *focus) {
  if (!focus) return false;
  if (focus->property("editsText").toBool()) return true;
  const bool readOnly = focus->property("readOnly").toBool();
  if (focus->inherits("QLineEdit") || focus->inherits("QTextEdit") || focus->inherits("QPlainTextEdit") ||
      focus->inherits("QAbstractSpinBox")) {
    return !readOnly;
  }
  if (focus->inherits("QComboBox")) return focus->property("editable").toBool();
  return false;
}

}  // namespace vornel::shell
