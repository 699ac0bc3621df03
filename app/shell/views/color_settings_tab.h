#pragma once

#include <QPointer>
#include <QWidget>

class QCheckBox;

namespace vornel::shell {

class AppDefaults;
class ProofModeLibrary;

// The Colour Management tab: what the pipeline does, and whether the canvas
// matches the display profile, which is the library's proof mode. Without a
// library the switch is off and disabled.
class ColorSettingsTab : public QWidget {
  Q_OBJECT

 public:
  ColorSettingsTab(AppDefaults &defaults, ProofModeLibrary *library, QWidget *parent = nullptr);

 private:
  ProofModeLibrary *library() const;

  ProofModeLibrary *library_;
  // Tells when the library above is gone.
  QPointer<QObject> libraryObject_;
  QCheckBox *matchDisplay_;
};

}  // namespace vornel::shell
