/*
 * Joins the two-way well to the session's monochrome parameter: the binding answers reads and
 * writes from the session, and docChanged makes the well read again.
 */
#include "develop/views/treatment_control.h"

#include "session/edit_session.h"

#include <QPointer>

namespace vornel::develop {

namespace {

kit::Binding<QVariant> monochromeSelection(session::EditSession &session) {
  // The guarded pointer turns null once the session is destroyed; reads then give false and writes
  // are dropped.
  const QPointer<session::EditSession> owner(&session);
  return {
      [owner] { return QVariant(owner && owner->isMonochrome()); },
      [owner](const QVariant &value) {
        if (owner) owner->binding(QStringLiteral("monochrome"), 0).write(value.toBool() ? 1.0 : 0.0);
      },
  };
}

}  // namespace

TreatmentControl::TreatmentControl(session::EditSession &session, QWidget *parent)
    : kit::SegmentedWell({{QStringLiteral("Colour"), false}, {QStringLiteral("B&W"), true}},
                         monochromeSelection(session), Scale::Regular, std::nullopt, {}, parent) {
  fillWidth();
  connect(&session, &session::EditSession::docChanged, this, &TreatmentControl::refresh);
}

}  // namespace vornel::develop
