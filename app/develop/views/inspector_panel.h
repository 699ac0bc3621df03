#pragma once

// The Develop inspector's content. For Edit: the adjustment sections
// (Scope, Light, Color, Effects, Detail, Optics, Creative LUT, Date Stamp,
// with nested Tone Curve, Color Mix, Grading and Calibration) over a Reset
// Edit footer, or the no-photo and loading states; for Crop, Masks and Heal
// their tool panel; for Presets nothing. Folds live in the settings; Show
// Only and Expand All fold the top-level sections together. The sections'
// markers and titles follow the document in place; the widgets are made anew
// only when the list changes shape, never while a control is held. Asked
// to reveal a group, it scrolls that group's header to the top.

#include "basics/editor_destination.h"
#include "develop/inspector_sections.h"

#include <QAbstractButton>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class QScrollArea;
class QVariantAnimation;

namespace vornel::kit {
class CollapsibleSection;
}

namespace vornel::session {
class EditSession;
}

namespace vornel::develop {

class InspectorSectionView;
class SectionFolds;

class InspectorPanel : public QWidget {
  Q_OBJECT

 public:
  enum class EditState { NoPhoto, Loading, Sections };

  explicit InspectorPanel(session::EditSession &session, QWidget *parent = nullptr);

  // The panel a tool shows in its destination, made each time it is shown.
  void setToolPanel(bridge::EditorDestination destination, std::function<QWidget *()> make);

  // The library's contract arrived or changed.
  void contractChanged();

  QScrollArea *scrollArea() const { return scroll_; }
  // What the scroll view shows now.
  QWidget *content() const;
  std::optional<EditState> editState() const { return editState_; }
  QList<InspectorSectionView *> sectionViews() const;
  // The nested section of that kind, while its parent is open.
  kit::CollapsibleSection *nestedSection(InspectorSectionKind kind) const;
  QAbstractButton *resetEditButton() const { return resetEdit_; }
  SectionFolds &folds() const { return *folds_; }

 private:
  void showDestination();
  void scheduleRefresh();
  void refresh();
  void buildEditContent(EditState state, const QList<InspectorSection> &sections);
  QWidget *makeSections(const QList<InspectorSection> &sections);
  QWidget *makeBody(const InspectorSection &section);
  QWidget *makeFooter();
  void install(QWidget *content);
  void pinHeaders();
  bool eventFilter(QObject *watched, QEvent *event) override;
  void onReveal();
  void reveal(const QString &group);

  session::EditSession &session_;
  SectionFolds *folds_;
  QScrollArea *scroll_;
  std::map<bridge::EditorDestination, std::function<QWidget *()>> toolPanels_;
  std::optional<EditState> editState_;
  // What the shown widgets were made for.
  std::optional<bridge::RecipeContract> contract_;
  QList<InspectorSection> shape_;
  // The latest list, markers included.
  QList<InspectorSection> sections_;
  QList<QPointer<InspectorSectionView>> sectionViews_;
  QHash<InspectorSectionKind, QPointer<kit::CollapsibleSection>> nested_;
  QPointer<QAbstractButton> resetEdit_;
  QPointer<QVariantAnimation> revealScroll_;
  bool refreshQueued_ = false;
  int revealNonce_;
};

}  // namespace vornel::develop
