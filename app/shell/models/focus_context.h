#pragma once

#include <QObject>
#include <QPointer>

namespace vornel::session {
class EditSession;
}

namespace vornel::shell {

// What the main window publishes for the menus: its edit session, and
// whether keyboard focus is in something that edits text, so that menu
// commands on bare keys step aside: an editable line, text, spin or combo
// box, or any widget whose property "editsText" is true.
class FocusContext : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isEditingText READ isEditingText NOTIFY isEditingTextChanged)

 public:
  explicit FocusContext(QObject *parent = nullptr);

  bool isEditingText() const { return editingText_; }
  // Looks at the focus again (after a focused widget changed its editsText).
  void refresh();

  static bool editsText(const QObject *focus);

  // The main window's edit session; none until its workspace makes one.
  session::EditSession *editSession() const;
  void setEditSession(session::EditSession *session);

 signals:
  void isEditingTextChanged(bool editing);
  void editSessionChanged();

 private:
  bool editingText_ = false;
  QPointer<QObject> editSession_;
};

}  // namespace vornel::shell
