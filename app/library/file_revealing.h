#pragma once

#include <QString>

namespace vornel::library {

// Shows one file selected in the desktop's file manager.
class FileRevealing {
 public:
  virtual ~FileRevealing() = default;
  virtual void reveal(const QString &path) = 0;
};

}  // namespace vornel::library
