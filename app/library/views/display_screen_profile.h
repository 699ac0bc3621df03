#pragma once

#include "library/store/screen_profile_source.h"

class QScreen;

namespace vornel::library {

// The display's colour profile as the X server publishes it: the root
// window's "_ICC_PROFILE" for the first screen, "_ICC_PROFILE_<n>" for screen
// n. Other platforms (Wayland, offscreen) publish none.
class DisplayScreenProfile final : public ScreenProfileSource {
  Q_OBJECT

 public:
  explicit DisplayScreenProfile(QObject *parent = nullptr);

  std::optional<QByteArray> screenProfile() const override;

 private:
  void watch(QScreen *screen);
};

}  // namespace vornel::library
