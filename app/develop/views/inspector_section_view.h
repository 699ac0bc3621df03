#pragma once

// One top-level section of the Develop inspector: its header row (padded,
// on the section-header scrim, named by the section's scroll id) and its
// body. While the section runs under the top edge of the scroll view, the
// header stays pinned there; the rest of the section scrolls beneath it,
// hidden where the header covers it.

#include "develop/inspector_sections.h"
#include "kit/binding.h"
#include "kit/views/motion.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace vornel::kit {
class SectionHeaderButton;
}

namespace vornel::develop {

class LazyBody;

class InspectorSectionView : public QWidget {
  Q_OBJECT

 public:
  struct Actions {
    kit::Binding<bool> expanded{};
    std::function<void()> onReset{};  // none: no reset
    std::function<void()> onSolo{};
    std::function<void()> onExpandAll{};
    std::function<QWidget *()> makeBody{};
  };

  InspectorSectionView(const InspectorSection &section, Actions actions, QWidget *parent = nullptr);

  const InspectorSection &section() const { return section_; }
  QWidget *header() const { return header_; }
  kit::SectionHeaderButton *headerButton() const { return button_; }
  LazyBody *body() const { return body_; }

  void setTouched(bool touched);
  // Re-reads the open state: makes or destroys the body, through the motion
  // when one is given.
  void followExpansion(const std::optional<kit::MotionSpec> &motion = std::nullopt);
  // Where the scroll view's top edge lies, in this section's coordinates:
  // the header is pinned there while the section spans it.
  void pinHeader(int viewportTop);

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private:
  void placeHeader();
  void hideBodyUnderHeader();

  InspectorSection section_;
  Actions actions_;
  QWidget *header_;
  kit::SectionHeaderButton *button_;
  QWidget *headerSpace_;
  LazyBody *body_;
  int viewportTop_ = 0;
};

}  // namespace vornel::develop
