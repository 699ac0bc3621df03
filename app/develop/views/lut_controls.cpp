/*
 * Lays out the LUT controls and ties them to the edit session in a loop: clicks and slider moves
 * call the session, and its docChanged signal runs refresh(), which sets texts and visibility from
 * the document. The panel keeps no LUT state of its own, so a change made elsewhere shows in the
 * same way as one made here.
 */
#include "develop/views/lut_controls.h"

#include "develop/tool_body_state.h"
#include "kit/views/bordered_button.h"
#include "kit/views/param_slider.h"
#include "kit/views/theme.h"
#include "session/edit_session.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>

namespace vornel::develop {

namespace {
constexpr int buttonGap = 8;
constexpr int lutRowGap = 8;
constexpr double fullAmount = 1.0;
}  // namespace

LutControls::LutControls(session::EditSession &session, QWidget *parent)
    : QWidget(parent),
      session_(session),
      load_(new kit::BorderedButton(QString(), QString(), kit::Theme::footnote(), this)),
      clear_(new kit::BorderedButton(QStringLiteral("Clear"), QString(), kit::Theme::footnote(), this)),
      name_(new QLabel(this)) {
  // The callbacks below hold this guarded pointer, which turns null when the session is destroyed,
  // so a late click or slider read does nothing harmful to it.
  const QPointer<session::EditSession> owner(&session);
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(lutRowGap);

  auto *buttons = new QHBoxLayout;
  buttons->setSpacing(buttonGap);
  buttons->addWidget(load_);
  buttons->addWidget(clear_);
  buttons->addStretch();
  column->addLayout(buttons);
  connect(load_, &QAbstractButton::clicked, this, [owner] {
    if (owner) owner->loadCubeLut();
  });
  connect(clear_, &QAbstractButton::clicked, this, [owner] {
    if (owner) owner->clearLut();
  });

  name_->setFont(kit::Theme::caption());
  QPalette palette = name_->palette();
  palette.setColor(QPalette::WindowText, kit::Theme::textTertiary());
  name_->setPalette(palette);
  name_->setTextFormat(Qt::PlainText);
  // One line: a long file name is cut, not wrapped.
  name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  column->addWidget(name_);

  // With no LUT loaded the binding still has to answer, and gives the full amount, 1.0.
  kit::ValueBinding amount{[owner] { return owner && owner->doc().lut ? owner->doc().lut->amount : fullAmount; },
                           [owner](double value) {
                             if (owner) owner->setLutAmount(value);
                           }};
  amount_ = new kit::ParamSlider(QStringLiteral("Amount"), amount, {0, 1},
                                 {.step = 0,
                                  .defaultValue = fullAmount,
                                  .format = kit::ParamFormat::decimal(),
                                  .onReset =
                                      [owner] {
                                        if (owner) owner->setLutAmount(fullAmount);
                                      }},
                                 this);
  column->addWidget(amount_);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  connect(&session, &session::EditSession::docChanged, this, &LutControls::refresh);
  // Needed once by hand, since the load button and name line start out empty. It comes after
  // amount_ is made because refresh() uses it.
  refresh();
}

void LutControls::refresh() {
  const LutBodyState state = lutBodyState(session_.doc());
  load_->setText(state.loadTitle);
  clear_->setVisible(state.showsClear);
  name_->setText(state.nameLine);
  amount_->setVisible(state.showsAmount);
  // A hidden slider is left as it was; the refresh that shows it again also rereads its value.
  if (state.showsAmount) amount_->refresh();
}

}  // namespace vornel::develop
