#pragma once

// An inspector panel's empty state: a symbol, a title and a message, centred
// and shown as given. The message wraps and is never cut off.

#include <QWidget>

class QLabel;

namespace vornel::develop {

class PanelUnavailableState : public QWidget {
  Q_OBJECT

 public:
  PanelUnavailableState(const QString &title, const QString &message, const QString &systemImage,
                        QWidget *parent = nullptr);

  QLabel *titleLabel() const { return title_; }
  QLabel *messageLabel() const { return message_; }
  const QString &systemImage() const { return systemImage_; }

 private:
  QLabel *title_;
  QLabel *message_;
  QString systemImage_;
};

}  // namespace vornel::develop
