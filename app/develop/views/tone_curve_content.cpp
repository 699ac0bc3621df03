/*
 * Puts the curve editor above its sliders and connects both to the session. The editor does not
 * hold the session: it reads and writes through the bindings from makeEditor, and its refresh runs
 * when the document, curve channel, armed tool or either histogram changes. Show and hide events,
 * and the destructor, pass through setEditorVisible, which keeps the viewport's visibility flag
 * current and asks for the pre-curve histogram when the editor appears.
 */
#include "develop/views/tone_curve_content.h"

#include "develop/inspector_params.h"
#include "develop/views/contract_slider_list.h"
#include "develop/views/curve_editor_view.h"
#include "session/analysis_state.h"
#include "session/edit_session.h"
#include "session/viewport_state.h"

#include <QVBoxLayout>

namespace vornel::develop {

namespace {

constexpr int editorGap = 8;

// The editor over the open photo's curves, the pre-curve histogram (the
// plain one until that arrives), the shown channel and the curve target.
CurveEditorView *makeEditor(session::EditSession &session, QWidget *parent) {
  // The lambdas below live as long as the editor keeps them, which may be longer than the session.
  // The guarded pointer turns null when the session is destroyed, and each lambda then falls back
  // to a default or does nothing.
  const QPointer<session::EditSession> owner(&session);
  kit::Binding<bridge::CurvesM> curves{[owner] { return owner ? owner->doc().curves : bridge::CurvesM::identity; },
                                       [owner](const bridge::CurvesM &value) {
                                         if (!owner) return;
                                         // The document is replaced as a whole, so the current one
                                         // is copied first and only its curves are swapped; the
                                         // other edits are kept.
                                         bridge::EditDoc doc = owner->doc();
                                         doc.curves = value;
                                         owner->setDoc(doc);
                                       }};
  CurveEditorView::Histogram histogram = [owner]() -> std::optional<bridge::HistogramData> {
    if (!owner) return std::nullopt;
    const session::AnalysisState &analysis = owner->analysis();
    return analysis.preCurveHistogram() ? analysis.preCurveHistogram() : analysis.histogram();
  };
  kit::Binding<bridge::CurveChannel> channel{
      [owner] { return owner ? owner->viewport().curveChannel() : bridge::CurveChannel::Rgb; },
      [owner](bridge::CurveChannel value) {
        if (owner) owner->viewport().setCurveChannel(value);
      }};
  kit::Binding<bool> target{[owner] { return owner && owner->viewport().curveTargetActive(); },
                            [owner](bool armed) {
                              // Turning the target off sets the arm to None, so the binding's
                              // false clears whatever is armed.
                              if (owner) owner->arm(armed ? session::CanvasArm::CurveTarget : session::CanvasArm::None);
                            }};
  // Kept apart from the curves binding, whose setter only stores the document; the editor is given
  // this as a separate call to announce a change.
  const auto changed = [owner] {
    if (owner) owner->curvesChanged();
  };
  return new CurveEditorView(std::move(curves), std::move(histogram), std::move(channel), std::move(target), changed,
                             parent);
}

}  // namespace

ToneCurveContent::ToneCurveContent(session::EditSession &session, const bridge::RecipeContract &contract,
                                   QWidget *parent)
    : QWidget(parent),
      session_(&session),
      editor_(makeEditor(session, this)),
      list_(new ContractSliderList(session, this)) {
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(editorGap);
  column->addWidget(editor_);
  column->addWidget(list_);
  // One handler serves all five signals, since refresh takes no account of which value changed.
  const auto follow = [this] { editor_->refresh(); };
  connect(&session, &session::EditSession::docChanged, this, follow);
  connect(&session.viewport(), &session::ViewportState::curveChannelChanged, this, follow);
  connect(&session.viewport(), &session::ViewportState::armChanged, this, follow);
  connect(&session.analysis(), &session::AnalysisState::histogramChanged, this, follow);
  connect(&session.analysis(), &session::AnalysisState::preCurveHistogramChanged, this, follow);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Fills the slider list by the same path as a later contract change.
  setContract(contract);
}

// Folding Light destroys this body without hiding it first.
ToneCurveContent::~ToneCurveContent() { setEditorVisible(false); }

void ToneCurveContent::setContract(const bridge::RecipeContract &contract) {
  list_->setRows(plainRows(contractGroupParams(contract, QStringLiteral("Curve"))));
}

void ToneCurveContent::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  setEditorVisible(true);
}

void ToneCurveContent::hideEvent(QHideEvent *event) {
  QWidget::hideEvent(event);
  setEditorVisible(false);
}

void ToneCurveContent::setEditorVisible(bool visible) {
  // The guarded pointer is null when the session was destroyed before this widget, which the call
  // from the destructor has to survive.
  if (!session_) return;
  // Read before the flag is set below, or it would never be true. A repeated show with the flag
  // already set does not ask for the histogram again, while a hide followed by a show does.
  const bool appearing = visible && !session_->viewport().curveEditorVisible();
  session_->viewport().setCurveEditorVisible(visible);
  // The editor's backdrop is the histogram before the curves.
  if (appearing) session_->refreshPreCurveHistogram();
}

}  // namespace vornel::develop
