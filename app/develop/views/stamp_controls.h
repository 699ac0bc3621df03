#pragma once

#include <QWidget>

class QCheckBox;
class QLineEdit;

namespace vornel::session {
class EditSession;
}

namespace vornel::develop {

// The Date Stamp body: the switch and the date text, written into the
// document keystroke by keystroke. A text change is a step (and a render)
// only while the stamp is on.
class StampControls : public QWidget {
  Q_OBJECT

 public:
  explicit StampControls(session::EditSession &session, QWidget *parent = nullptr);

  QCheckBox *toggle() const { return toggle_; }
  QLineEdit *field() const { return field_; }

  static const QString footnote;

 private:
  void refresh();

  session::EditSession &session_;
  QCheckBox *toggle_;
  QLineEdit *field_;
};

}  // namespace vornel::develop
