#pragma once

#include <QByteArray>
#include <QObject>

#include <optional>

namespace vornel::library {

// The colour profile of the screen that shows the application, and word of
// changes to the screen configuration.
class ScreenProfileSource : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // The ICC bytes of the focused window's screen, else the primary's; none
  // when the display offers no profile.
  virtual std::optional<QByteArray> screenProfile() const = 0;

 signals:
  // Screens added, removed or made primary, or a geometry or DPI change.
  void configurationChanged();
};

}  // namespace vornel::library
