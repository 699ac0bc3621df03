/*
 * Ties a checkbox and a text field to the stamp in the session's document. An edit copies the
 * document, changes one stamp value, stores the copy with setDoc and then, where the stamp is on
 * or has been switched, calls stampChanged. In the other direction docChanged runs refresh, which
 * brings the controls in line without setting off another edit.
 */
#include "develop/views/stamp_controls.h"

#include "kit/views/theme.h"
#include "session/edit_session.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vornel::develop {

const QString StampControls::footnote =
    QStringLiteral("Retro 7-segment overlay, bottom-right. Auto-on with the Digicam preset.");

namespace {
constexpr int stampRowGap = 8;
}

StampControls::StampControls(session::EditSession &session, QWidget *parent)
    : QWidget(parent),
      session_(session),
      toggle_(new QCheckBox(QStringLiteral("Burn date stamp"), this)),
      field_(new QLineEdit(this)) {
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(stampRowGap);

  toggle_->setFont(kit::Theme::body());
  column->addWidget(toggle_);
  connect(toggle_, &QCheckBox::toggled, this, [this](bool on) {
    // A toggle that agrees with the document changes nothing, so it must not count as a new stamp
    // change.
    if (session_.doc().stamp.on == on) return;
    bridge::EditDoc next = session_.doc();
    next.stamp.on = on;
    session_.setDoc(next);
    // Called after setDoc so that the session already holds the new state. Switching off is
    // reported too, unlike typing while off.
    session_.stampChanged();
  });

  field_->setPlaceholderText(QStringLiteral("YYYY M D"));
  field_->setFont(kit::Theme::bodyMono());
  column->addWidget(field_);
  // textEdited fires for the user's typing but not for setText, so refresh can fill the field
  // without coming back here.
  connect(field_, &QLineEdit::textEdited, this, [this](const QString &text) {
    bridge::EditDoc next = session_.doc();
    next.stamp.text = text;
    session_.setDoc(next);
    if (next.stamp.on) session_.stampChanged();
  });

  auto *note = new QLabel(footnote, this);
  note->setFont(kit::Theme::footnote());
  note->setWordWrap(true);
  QPalette palette = note->palette();
  palette.setColor(QPalette::WindowText, kit::Theme::textTertiary());
  note->setPalette(palette);
  column->addWidget(note);

  connect(&session, &session::EditSession::docChanged, this, &StampControls::refresh);
  refresh();
}

void StampControls::refresh() {
  const bridge::StampM &stamp = session_.doc().stamp;
  if (toggle_->isChecked() != stamp.on) {
    // setChecked emits toggled, which would run the edit handler above; the blocker holds it back
    // until the end of this block.
    const QSignalBlocker quiet(toggle_);
    toggle_->setChecked(stamp.on);
  }
  // The text being typed is the document's already; resetting it would move
  // the cursor.
  if (field_->text() != stamp.text) field_->setText(stamp.text);
}

}  // namespace vornel::develop
