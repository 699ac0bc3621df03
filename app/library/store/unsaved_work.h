#pragma once

// What quitting would lose once every waiting save has been tried again:
// the photos whose edits could not be written, and whether the user's
// presets could not. The question put to the user before quitting is
// worded here; the dialog only shows it.

#include <QString>
#include <QStringList>

#include <optional>

namespace vornel::library {

struct UnsavedWork {
  QStringList photoPaths;
  // Why the photos' edits could not be written, in the system's words.
  std::optional<QString> reason;
  bool presets = false;

  // Nothing would be lost: quitting needs no question.
  bool isEmpty() const { return photoPaths.isEmpty() && !presets; }
  // The question's title, e.g. "Edits to Lake.jpg couldn’t be saved".
  QString message() const;
  // The photos by name, why their edits were not written, and what quitting
  // now means.
  QString informativeText() const;
};

}  // namespace vornel::library
