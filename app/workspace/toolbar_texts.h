#pragma once

// The toolbar's texts that depend on the library and the edit session.

#include <QString>

#include <optional>

namespace vornel::library {
class LibraryStore;
}

namespace vornel::workspace {

// What the export button would export: only the kind and the count, so
// the toolbar never builds a list of photo records to show a help text.
struct ExportTargetSummary {
  enum class Kind { developPhoto, photos };
  Kind kind = Kind::developPhoto;
  int count = 0;

  bool operator==(const ExportTargetSummary &) const = default;
};

// The same choice the export command makes without an explicit selection:
// Develop exports a selection of several photos or else the open photo, the
// library its selection.
std::optional<ExportTargetSummary> exportTargetSummary(bool inDevelop, bool photoOpen, int selectedCount);
std::optional<ExportTargetSummary> exportTargetSummary(const library::LibraryStore &store);

// "Export open photo", "Export selected photo", "Export N selected photos"
// or "Select a photo to export".
QString exportHelpText(const std::optional<ExportTargetSummary> &target);

// "Fit" at fit (a zoom scale of 0 or less), else the actual scale as a
// whole percentage, halves away from zero: "100 percent".
QString zoomText(double zoomScale, double actualScale);

inline const QString moduleSwitcherHelp = QStringLiteral("Switch workspace \u2014 Library (G) \u00b7 Develop (D)");

}  // namespace vornel::workspace
