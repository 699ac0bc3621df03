#include "kit/action_hud_center.h"

#include "kit/timing.h"

namespace vornel::kit {

ActionHUDCenter::ActionHUDCenter(QObject *parent) : QObject(parent) {
  clear_.setSingleShot(true);
  // The clear removes whatever line is shown when it fires.
  connect(&clear_, &QTimer::timeout, this, [this] { setText(std::nullopt); });
}

void ActionHUDCenter::show(const QString &text) {
  clear_.stop();
  setText(text);
  clear_.start(timerIntervalMs(lingering));
}

void ActionHUDCenter::setText(std::optional<QString> text) {
  if (text == text_) return;
  text_ = std::move(text);
  emit textChanged();
}

}  // namespace vornel::kit
