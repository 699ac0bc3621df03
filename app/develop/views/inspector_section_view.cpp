#include "develop/views/inspector_section_view.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "develop/views/lazy_body.h"
#include "kit/views/chrome_materials.h"
#include "kit/views/collapsible_section.h"

namespace vornel::develop {

namespace {

constexpr int headerPadX = 14;
constexpr int headerPadY = 8;

// The header row on the scrim that keeps it legible over what scrolls under it.
class HeaderRow : public QWidget {
 public:
  explicit HeaderRow(QWidget *parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    kit::paintSectionHeaderScrim(painter, QRectF(rect()));
  }
};

}  // namespace

InspectorSectionView::InspectorSectionView(const InspectorSection &section, Actions actions, QWidget *parent)
    : QWidget(parent), section_(section), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("develop.inspector.section.") + section.storageKey);
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  header_ = new HeaderRow(this);
  header_->setObjectName(section.id);
  auto *row = new QHBoxLayout(header_);
  row->setContentsMargins(headerPadX, headerPadY, headerPadX, headerPadY);
  kit::SectionHeaderButton::Options options;
  options.systemImage = sectionSymbol(section.storageKey);
  options.touched = section.touched;
  options.uppercased = true;
  options.onReset = actions_.onReset;
  options.onSolo = actions_.onSolo;
  options.onExpandAll = actions_.onExpandAll;
  button_ = new kit::SectionHeaderButton(section.title, actions_.expanded, std::move(options), header_);
  row->addWidget(button_);

  headerSpace_ = new QWidget(this);
  headerSpace_->setFixedHeight(header_->sizeHint().height());
  column->addWidget(headerSpace_);
  body_ = new LazyBody(actions_.makeBody, QMargins(headerPadX, 0, headerPadX, 12), this);
  column->addWidget(body_);
  header_->raise();
  followExpansion();
}

void InspectorSectionView::setTouched(bool touched) {
  section_.touched = touched;
  button_->setTouched(touched);
}

void InspectorSectionView::followExpansion(const std::optional<kit::MotionSpec> &motion) {
  // The body makes its content when shown and drops it when hidden.
  kit::foldWithMotion(body_, actions_.expanded(), motion);
  button_->refresh();
}

void InspectorSectionView::pinHeader(int viewportTop) {
  viewportTop_ = viewportTop;
  placeHeader();
}

void InspectorSectionView::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  placeHeader();
}

void InspectorSectionView::placeHeader() {
  const int headerHeight = headerSpace_->height();
  const int top = std::clamp(viewportTop_, 0, std::max(0, height() - headerHeight));
  header_->setGeometry(0, top, width(), headerHeight);
  hideBodyUnderHeader();
}

void InspectorSectionView::hideBodyUnderHeader() {
  // The scrim is light: whatever of the body lay under a pinned header would
  // read through its title. That strip of the body (and of everything in it)
  // is not drawn, so the panel's own background shows there instead. The
  // mask is open below, as the body may grow while it unfolds.
  const int covered = header_->geometry().bottom() + 1 - body_->y();
  if (covered <= 0) {
    if (!body_->mask().isEmpty()) body_->clearMask();
    return;
  }
  const QRegion shown(0, covered, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX - covered);
  if (body_->mask() != shown) body_->setMask(shown);
}

}  // namespace vornel::develop
