#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

namespace vornel::library {
class LibraryStore;
}
namespace vornel::session {
class EditSession;
}

namespace vornel::shell {

// What the main window publishes for the menus: its library store and that
// store's edit session while it is the active window (none otherwise), and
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

  library::LibraryStore *library() const;
  session::EditSession *editSession() const;
  // The active main window's store and session; both null once it is no
  // longer active.
  void publish(library::LibraryStore *library, session::EditSession *session);

  // Holds the values as they are for as long as the answer lives, whatever
  // is published meanwhile; then the last published ones count. The command
  // palette keeps them for its run: it takes the activation from the main
  // window and runs its command after it closed, before the main window is
  // active again.
  std::shared_ptr<const void> keep();

 signals:
  void isEditingTextChanged(bool editing);
  // The library store or the edit session changed.
  void valuesChanged();

 private:
  struct Values {
    QPointer<QObject> library;
    QPointer<QObject> session;
  };
  void show(const Values &values);
  void release();

  bool editingText_ = false;
  Values shown_;
  Values published_;
  int keeps_ = 0;
};

}  // namespace vornel::shell
