#include "kit/toast_center.h"

#include "kit/timing.h"

#include <QTimer>

#include <algorithm>

namespace vornel::kit {

ToastItem::ToastItem(QString message, ToastKind kind)
    : id(QUuid::createUuid()), message(std::move(message)), kind(kind) {}

ToastCenter::ToastCenter(QObject *parent) : QObject(parent) {}

void ToastCenter::setItems(QList<ToastItem> items) {
  if (items == items_) return;
  items_ = std::move(items);
  emit itemsChanged();
}

void ToastCenter::show(const QString &message, ToastKind kind) {
  const ToastItem item(message, kind);
  items_.append(item);
  emit itemsChanged();
  // Each toast keeps its own timer, never cancelled; with the channel as the
  // timer's context, a channel that is gone is never touched.
  QTimer::singleShot(timerIntervalMs(lifetimeFor(message)), this, [this, id = item.id] { dismiss(id); });
}

std::chrono::milliseconds ToastCenter::lifetimeFor(const QString &message) {
  // The card needs about a quarter of a second to slide in before it can be
  // read, so a message much longer than a short line would be gone before it
  // was read to its end.
  const std::chrono::milliseconds reading = readingTimePerCharacter * static_cast<int>(message.size());
  return std::clamp(reading, lifetime, longestLifetime);
}

void ToastCenter::dismiss(const QUuid &id) {
  items_.removeIf([&id](const ToastItem &item) { return item.id == id; });
  emit itemsChanged();
}

}  // namespace vornel::kit
