#pragma once

#include <QUrl>

#include <optional>

namespace vornel::library {

// The modal panel that picks one photo file to open; nothing when cancelled.
class PhotoOpenPanel {
 public:
  virtual ~PhotoOpenPanel() = default;
  virtual std::optional<QUrl> choosePhoto() = 0;
};

}  // namespace vornel::library
