#pragma once

#include <QUrl>

#include <optional>

namespace vornel::library {

// The library's record of one photo file.
struct LibraryPhoto {
  QUrl url;
  bool isRaw = false;
  // The XMP sidecar the folder scan found beside the photo, if any.
  std::optional<QUrl> pairedSidecarURL;
};

}  // namespace vornel::library
