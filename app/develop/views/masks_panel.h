#pragma once

// The Masks destination's panel: buttons that add a radial, linear or brush
// mask, the masks as chips (select, deselect, delete), the selected mask's
// editor under them and "Clear All Masks". Without a photo, only a hint.
// It holds no state: every row follows the document in place, and the
// editor is made afresh only when a selection appears.

#include "develop/views/mask_editor.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace vornel::session {
class EditSession;
}

namespace vornel::kit {
class BorderedButton;
}

class QLabel;

namespace vornel::develop {

class ToolChipList;

class MasksPanel : public QWidget {
  Q_OBJECT

 public:
  explicit MasksPanel(session::EditSession &session, QWidget *parent = nullptr);

  static const QString noPhotoHint;
  static const QString noMasksText;

  // Radial, Linear, Brush; empty without a photo.
  const QList<kit::BorderedButton *> &addButtons() const { return addButtons_; }
  QLabel *emptyText() const { return emptyText_; }
  ToolChipList *chips() const { return chips_; }
  MaskEditor *editor() const { return editor_; }
  QWidget *editorDivider() const { return editorDivider_; }
  kit::BorderedButton *clearButton() const { return clear_; }

 private:
  void rebuild();
  void refresh();

  session::EditSession &session_;
  bool builtWithPhoto_ = false;
  QList<kit::BorderedButton *> addButtons_;
  QLabel *emptyText_ = nullptr;
  QList<QWidget *> listRows_;
  ToolChipList *chips_ = nullptr;
  QWidget *editorDivider_ = nullptr;
  QPointer<MaskEditor> editor_;
  kit::BorderedButton *clear_ = nullptr;
};

}  // namespace vornel::develop
