/*
 * Ties a slider and two buttons to the session's zoom in both directions. A slider move is mapped
 * to a scale and written to the session; the buttons call the session and leave the slider alone.
 * Changes of zoom, photo, canvas or document come back through sync, which places the slider with
 * its signals blocked, so that following the session never writes to it. sync also refreshes the
 * tooltip and tells assistive technology the new text.
 */
#include "workspace/views/zoom_toolbar_control.h"

#include "develop/inspector_geometry.h"
#include "kit/views/accessible_factory.h"
#include "kit/views/theme.h"
#include "session/edit_session.h"
#include "session/viewport_state.h"
#include "kit/gui/symbol_icon.h"
#include "workspace/toolbar_texts.h"

#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

#include <cmath>

namespace vornel::workspace {

namespace {

// Screen readers hear the zoom ("Fit", "100 percent") as the slider's value,
// not its raw position.
class ZoomSliderAccessible : public QAccessibleWidget {
 public:
  explicit ZoomSliderAccessible(QWidget *slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

  // Relies on the slider being a direct child of the control. Inside another container the cast
  // would fail and the base class would answer instead.
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value)
      if (auto *control = qobject_cast<ZoomToolbarControl *>(widget()->parentWidget())) return control->zoomText();
    return QAccessibleWidget::text(t);
  }
};

// Matches on the object name set in the constructor, so the two strings must stay equal. Null for
// any other object lets Qt go on to its other factories.
QAccessibleInterface *zoomSliderFactory(const QString &, QObject *object) {
  auto *slider = qobject_cast<QSlider *>(object);
  if (slider && slider->objectName() == QLatin1String("workspace.toolbar.zoom.slider"))
    return new ZoomSliderAccessible(slider);
  return nullptr;
}

QToolButton *plainButton(const QString &symbol, const QString &help, QWidget *parent) {
  auto *button = new QToolButton(parent);
  button->setIcon(kit::symbolIcon(symbol));
  button->setToolTip(help);
  button->setAccessibleName(help);
  button->setAutoRaise(true);
  return button;
}

}  // namespace

ZoomToolbarControl::ZoomToolbarControl(session::EditSession &session, QWidget *parent)
    : QWidget(parent), session_(session) {
  kit::installAccessibleFactory<zoomSliderFactory>();

  setFont(kit::Theme::caption());
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(6, 0, 6, 0);
  row->setSpacing(4);
  out_ = plainButton(QStringLiteral("minus"), QStringLiteral("Zoom Out"), this);
  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setObjectName(QStringLiteral("workspace.toolbar.zoom.slider"));
  slider_->setRange(0, sliderSteps);
  slider_->setFixedWidth(sliderWidth);
  slider_->setAccessibleName(QStringLiteral("Canvas zoom"));
  in_ = plainButton(QStringLiteral("plus"), QStringLiteral("Zoom In"), this);
  row->addWidget(out_, 0, Qt::AlignVCenter);
  row->addWidget(slider_, 0, Qt::AlignVCenter);
  row->addWidget(in_, 0, Qt::AlignVCenter);

  connect(out_, &QToolButton::clicked, this, [this] { session_.zoomOut(); });
  connect(in_, &QToolButton::clicked, this, [this] { session_.zoomIn(); });
  // The cast keeps the division out of integers: 500 of 1000 gives 0.5, where int division would
  // give 0 for every position below the last.
  connect(slider_, &QSlider::valueChanged, this, [this](int value) {
    session_.setZoomScale(develop::ToolbarZoomMapping::scale(double(value) / sliderSteps, session_.viewportFitScale()));
  });
  connect(&session_.viewport(), &session::ViewportState::zoomScaleChanged, this, &ZoomToolbarControl::sync);
  connect(&session_, &session::EditSession::photoIdChanged, this, &ZoomToolbarControl::sync);
  // The slider's position is relative to the fit scale, so it is worked out again when the canvas
  // or photo size changes, even at an unchanged zoom.
  connect(&session_, &session::EditSession::canvasLogicalSizeChanged, this, &ZoomToolbarControl::sync);
  connect(&session_, &session::EditSession::photoSizeChanged, this, &ZoomToolbarControl::sync);
  // The scale is measured on the picture shown: its crop, and the tools
  // that show the whole frame, change it at the same zoom.
  connect(&session_, &session::EditSession::docChanged, this, &ZoomToolbarControl::sync);
  connect(&session_.viewport(), &session::ViewportState::destinationChanged, this, &ZoomToolbarControl::sync);
  sync();
}

QString ZoomToolbarControl::zoomText() const {
  // The namespace must be spelled out: the member of the same name hides the free function.
  return workspace::zoomText(session_.viewport().zoomScale(), session_.actualViewportScale());
}

void ZoomToolbarControl::sync() {
  const double position =
      develop::ToolbarZoomMapping::normalized(session_.viewport().zoomScale(), session_.viewportFitScale());
  {
    // Without the blocker, rounding would feed back into the zoom: position 0.3337 becomes step
    // 334, and valueChanged would write the scale for 0.334 to the session.
    const QSignalBlocker quiet(slider_);
    slider_->setValue(int(std::lround(position * sliderSteps)));
  }
  const QString text = zoomText();
  setToolTip(text);
  // Announced by hand with the text, so that a reader hears the same wording that
  // ZoomSliderAccessible returns.
  QAccessibleValueChangeEvent changed(slider_, text);
  QAccessible::updateAccessibility(&changed);
}

}  // namespace vornel::workspace
