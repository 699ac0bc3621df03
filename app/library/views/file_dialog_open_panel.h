#pragma once

#include "library/store/photo_open_panel.h"

#include <QPointer>
#include <QWidget>

namespace vornel::library {

// The desktop's file dialog over every photo type the library opens.
class FileDialogOpenPanel final : public PhotoOpenPanel {
 public:
  // The dialog is modal to the parent's window while there is one.
  explicit FileDialogOpenPanel(QWidget *parent = nullptr) : parent_(parent) {}

  std::optional<QUrl> choosePhoto() override;
  // "*.jpg *.JPG …": the name filters match case-sensitively here.
  static QString nameFilter();

 private:
  QPointer<QWidget> parent_;
};

}  // namespace vornel::library
