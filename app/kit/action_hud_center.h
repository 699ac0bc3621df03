#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>

namespace vornel::kit {

// The one-line confirmation near the bottom of the window. A line stays
// until 0.9 s after the last show, so a quick series shows its last text and
// clears once. GUI thread only.
class ActionHUDCenter : public QObject {
  Q_OBJECT

 public:
  explicit ActionHUDCenter(QObject *parent = nullptr);

  // Shown while present; an empty text still shows (an empty box).
  const std::optional<QString> &text() const { return text_; }

  void show(const QString &text);

  static constexpr std::chrono::milliseconds lingering{900};

 signals:
  void textChanged();

 private:
  void setText(std::optional<QString> text);

  std::optional<QString> text_;
  QTimer clear_;
};

}  // namespace vornel::kit
