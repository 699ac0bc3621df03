#pragma once

#include "kit/toast_kind.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <chrono>

namespace vornel::kit {

// One toast. Its identifier is made with it and never passed in, so two equal
// messages stay two toasts.
struct ToastItem {
  QUuid id{};
  QString message{};
  ToastKind kind = ToastKind::Success;

  ToastItem(QString message, ToastKind kind);

  bool operator==(const ToastItem &) const = default;
};

// The application's toast channel: every show adds one visible toast, which
// leaves by itself after 3.2 s (a long message once there was time to read
// it) or earlier when dismissed. No limit, no merging, no queue. GUI thread
// only.
class ToastCenter : public QObject {
  Q_OBJECT

 public:
  explicit ToastCenter(QObject *parent = nullptr);

  // Oldest first.
  const QList<ToastItem> &items() const { return items_; }
  // Replaces the list; an equal list notifies nobody.
  void setItems(QList<ToastItem> items);

  void show(const QString &message, ToastKind kind = ToastKind::Success);
  // Removes that toast now; an unknown identifier changes nothing (but still
  // notifies, as every removal does).
  void dismiss(const QUuid &id);

  static constexpr std::chrono::milliseconds lifetime{3200};
  // A message read at this pace (about 16 characters a second) would take
  // longer than the lifetime from 54 characters on.
  static constexpr std::chrono::milliseconds readingTimePerCharacter{60};
  static constexpr std::chrono::milliseconds longestLifetime{10000};
  // How long a toast of this message stays: the lifetime, or the time to
  // read a longer message, at most the longest lifetime.
  static std::chrono::milliseconds lifetimeFor(const QString &message);

 signals:
  void itemsChanged();

 private:
  QList<ToastItem> items_;
};

}  // namespace vornel::kit
