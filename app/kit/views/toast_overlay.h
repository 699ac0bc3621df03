#pragma once

#include "kit/toast_center.h"

#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>

namespace vornel::kit {

class ToastCard;

// Stacks the channel's toasts in the top-trailing corner of its parent,
// oldest on top. The overlay itself takes no clicks; the cards are widgets of
// the parent above it, so a click anywhere outside them reaches the content
// below.
class ToastOverlay : public QWidget {
  Q_OBJECT

 public:
  explicit ToastOverlay(ToastCenter *center, QWidget *parent);
  ~ToastOverlay() override;

  // The card showing a toast, or null; for tests and accessibility checks.
  QWidget *cardFor(const QUuid &id) const;

  static constexpr double cardWidth = 320;
  static constexpr double edgeInset = 18;
  static constexpr double cardSpacing = 8;

 protected:
  void resizeEvent(QResizeEvent *event) override;
  void moveEvent(QMoveEvent *event) override;

 private:
  void follow();
  void layoutCards();

  QPointer<ToastCenter> center_;
  QHash<QUuid, QPointer<ToastCard>> cards_;
};

}  // namespace vornel::kit
