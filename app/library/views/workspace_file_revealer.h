#pragma once

#include "library/file_revealing.h"

namespace vornel::library {

// Asks the desktop's file manager to show the file selected; a desktop
// without that service gets the file's folder opened instead.
class WorkspaceFileRevealer final : public FileRevealing {
 public:
  void reveal(const QString &path) override;
};

}  // namespace vornel::library
