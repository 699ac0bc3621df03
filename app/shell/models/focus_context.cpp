/*
 * Tracks whether the focused object edits text and which library and session the menus act on.
 * Focus changes lead to refresh, which signals only a real change. Published values pass through
 * two stages: publish records the latest, and show makes them visible unless a keep is held. When
 * the last keep ends, release shows whatever was published last.
 */
#include "shell/models/focus_context.h"

#include "library/store/library_store.h"
#include "session/edit_session.h"

#include <QGuiApplication>
#include <QVariant>

namespace vornel::shell {

FocusContext::FocusContext(QObject *parent) : QObject(parent) {
  // Needs the application object to exist already; the refresh below picks up a focus set before
  // this connection.
  connect(qGuiApp, &QGuiApplication::focusObjectChanged, this, &FocusContext::refresh);
  refresh();
}

void FocusContext::refresh() {
  const bool editing = editsText(QGuiApplication::focusObject());
  if (editing == editingText_) return;
  editingText_ = editing;
  emit isEditingTextChanged(editing);
}

library::LibraryStore *FocusContext::library() const {
  // The pointer is held as a QObject, so the cast needs the full class from the include; it is
  // null once the store is destroyed.
  return static_cast<library::LibraryStore *>(shown_.library.data());
}

session::EditSession *FocusContext::editSession() const {
  return static_cast<session::EditSession *>(shown_.session.data());
}

void FocusContext::publish(library::LibraryStore *library, session::EditSession *session) {
  published_ = {library, session};
  if (keeps_ == 0) show(published_);
}

std::shared_ptr<const void> FocusContext::keep() {
  // Ends the keep when the last copy of the answer goes.
  class Keep {
   public:
    // Keeps are counted, so they may overlap: with two held, ending one leaves 1 and changes
    // nothing, ending the other reaches 0 and shows the published values.
    explicit Keep(FocusContext *context) : context_(context) { ++context->keeps_; }
    ~Keep() {
      // A keep may outlive the context; the QPointer is then null and there is nothing to release.
      if (context_) context_->release();
    }

   private:
    QPointer<FocusContext> context_;
  };
  return std::make_shared<const Keep>(this);
}

void FocusContext::release() {
  if (--keeps_ == 0) show(published_);
}

void FocusContext::show(const Values &values) {
  if (values.library == shown_.library && values.session == shown_.session) return;
  shown_ = values;
  emit valuesChanged();
}

// The widget classes are named rather than linked, so that this model needs
// no widget library.
bool FocusContext::editsText(const QObject *focus) {
  if (!focus) return false;
  if (focus->property("editsText").toBool()) return true;
  // A widget without this property yields an invalid QVariant, which reads as false, so it counts
  // as writable.
  const bool readOnly = focus->property("readOnly").toBool();
  if (focus->inherits("QLineEdit") || focus->inherits("QTextEdit") || focus->inherits("QPlainTextEdit") ||
      focus->inherits("QAbstractSpinBox")) {
    return !readOnly;
  }
  if (focus->inherits("QComboBox")) return focus->property("editable").toBool();
  return false;
}

}  // namespace vornel::shell
