#pragma once

#include <QObject>
#include <QPointer>

namespace vornel::shell {

// Whether keyboard focus is in something that edits text, so that menu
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

 signals:
  void isEditingTextChanged(bool editing);

 private:
  bool editingText_ = false;
};

}  // namespace vornel::shell
