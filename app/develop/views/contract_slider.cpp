/*
 * Builds a slider's range, options and binding from a parameter's spec and an edit session.
 * follow() is for changes made elsewhere: it compares the bound value with shown_ and refreshes
 * only when they differ.
 */
#include "develop/views/contract_slider.h"

#include "develop/views/gesture_history.h"
#include "kit/views/theme.h"
#include "session/edit_session.h"

#include <QPointer>

namespace vornel::develop {

namespace {

kit::ParamSlider::Options optionsFor(session::EditSession &session, const bridge::ParamSpec &spec) {
  // The pointer clears itself when the session is destroyed, so a later reset does nothing. The
  // callback holds its own name and default, as `spec` is only a reference.
  const QPointer<session::EditSession> owner(&session);
  kit::ParamSlider::Options options;
  options.step = spec.step;
  options.defaultValue = spec.defaultValue;
  options.format = kit::ParamFormat::forSpec(spec);
  options.help = spec.doc;
  options.trackTint = kit::Theme::semanticTrack(spec.name);
  options.onReset = [owner, name = spec.name, value = spec.defaultValue] {
    if (owner) owner->resetParam(name, value);
  };
  return options;
}

}  // namespace

ContractSlider::ContractSlider(session::EditSession &session, const bridge::ParamSpec &spec, const QString &label,
                               QWidget *parent)
    : kit::ParamSlider(label, session.binding(spec.name, spec.defaultValue), kit::ValueRange{spec.min, spec.max},
                       optionsFor(session, spec), parent),
      spec_(spec),
      shown_(value()) {
  setObjectName(spec.name);
  holdHistoryWhileDragging(this, session);
}

void ContractSlider::follow() {
  const double current = value();
  if (current == shown_) return;
  shown_ = current;
  refresh();
}

}  // namespace vornel::develop
