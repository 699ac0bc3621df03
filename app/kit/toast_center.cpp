#include "kit/toast_center.h"

#include "kit/timing.h"

#include <QTimer>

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
  QTimer::singleShot(timerIntervalMs(lifetime), this, [this, id = item.id] { dismiss(id); });
}

void ToastCenter::dismiss(const QUuid &id) {
  items_.removeIf([&id](const ToastItem &item) { return item.id == id; });
  emit itemsChanged();
}

}  // namespace vornel::kit
