#pragma once

#include <QWidget>

class QLabel;

namespace vornel::session {
class EditSession;
}

namespace vornel::kit {
class BorderedButton;
class ParamSlider;
}  // namespace vornel::kit

namespace vornel::develop {

// The Creative LUT body: load or replace a .cube look, clear it, its name,
// and its blend amount while one is loaded. It follows the document.
class LutControls : public QWidget {
  Q_OBJECT

 public:
  explicit LutControls(session::EditSession &session, QWidget *parent = nullptr);

  kit::BorderedButton *loadButton() const { return load_; }
  kit::BorderedButton *clearButton() const { return clear_; }
  QLabel *nameLine() const { return name_; }
  kit::ParamSlider *amount() const { return amount_; }

 private:
  void refresh();

  session::EditSession &session_;
  kit::BorderedButton *load_;
  kit::BorderedButton *clear_;
  QLabel *name_;
  kit::ParamSlider *amount_;
};

}  // namespace vornel::develop
