#pragma once

// The Heal destination's panel: Add Spot, the document's repair spots as
// chips (select, deselect, delete), the selected spot's Size and Feather,
// and Clear All Spots. Without a photo, only a hint. Spots are mostly made
// and moved on the canvas; this is the list and the numbers of the same
// document, followed in place.

#include <QList>
#include <QWidget>

namespace vornel::session {
class EditSession;
}

namespace vornel::kit {
class BorderedButton;
class ParamSlider;
}  // namespace vornel::kit

class QLabel;

namespace vornel::develop {

class ToolChipList;

class HealPanel : public QWidget {
  Q_OBJECT

 public:
  explicit HealPanel(session::EditSession &session, QWidget *parent = nullptr);

  static const QString noPhotoHint;
  static const QString noSpotsText;

  // None without a photo.
  kit::BorderedButton *addButton() const { return add_; }
  QLabel *emptyText() const { return emptyText_; }
  ToolChipList *chips() const { return chips_; }
  // The selected spot's title and sliders, hidden without a selection.
  QWidget *selectedGroup() const { return selectedGroup_; }
  const QString &selectedTitle() const { return selectedTitle_; }
  kit::ParamSlider *sizeSlider() const { return size_; }
  kit::ParamSlider *featherSlider() const { return feather_; }
  kit::BorderedButton *clearButton() const { return clear_; }

 private:
  void rebuild();
  void refresh();

  session::EditSession &session_;
  bool builtWithPhoto_ = false;
  kit::BorderedButton *add_ = nullptr;
  QLabel *emptyText_ = nullptr;
  QList<QWidget *> listRows_;
  ToolChipList *chips_ = nullptr;
  QWidget *selectedGroup_ = nullptr;
  QWidget *selectedLabel_ = nullptr;
  QString selectedTitle_;
  kit::ParamSlider *size_ = nullptr;
  kit::ParamSlider *feather_ = nullptr;
  kit::BorderedButton *clear_ = nullptr;
};

}  // namespace vornel::develop
