#pragma once

// What the trailing end of the Develop bench tells: the library's status
// line, the last export, a filtered filmstrip, the running export, the proof
// target, Auto Sync, and the open photo's marks and size. Computed from a
// snapshot of the library, the edit session and the export controller; it
// holds no state of its own.

#include "basics/proof_mode.h"
#include "library/grid_filter.h"
#include "photos/photo_cull_state.h"

#include <QLocale>
#include <QSet>
#include <QString>

#include <optional>

namespace vornel::library {

struct DevelopStatusInputs {
  struct ExportProgress {
    qint64 done = 0;
    qint64 total = 0;
  };

  QString statusMessage{};
  bool photoOpen = false;
  std::optional<QString> photoPath{};
  qint64 photoWidth = 0;
  qint64 photoHeight = 0;
  bool hasLastExport = false;
  bool isExporting = false;
  std::optional<ExportProgress> exportProgress{};
  GridFilter gridFilter = GridFilter::all;
  int gridMinimumRating = 0;
  // Counted only while a filter is on: the filmstrip's photos and the folder's.
  qsizetype shownPhotoCount = 0;
  qsizetype folderPhotoCount = 0;
  bridge::ProofMode proofMode = bridge::ProofMode::off();
  bool autoSyncEnabled = false;
  QSet<QString> gridSelections{};
  // The open photo's marks, and where they could not be read, why
  // (unreadableMarksText).
  PhotoCullState cull{};
  QString unreadableMarks{};
};

struct AutoSyncStatus {
  QString text{};
  QString toolTip{};
  // Broadcasting to other photos (the accent), not merely armed.
  bool broadcasting = false;

  bool operator==(const AutoSyncStatus &) const = default;
};

struct PixelSizeTexts {
  QString dimensions{};  // "6,000 × 4,000"
  QString megapixels{};  // "24.0 MP"

  bool operator==(const PixelSizeTexts &) const = default;
};

// Each item is present only while its condition holds.
struct DevelopStatus {
  std::optional<QString> statusLine{};
  bool reveal = false;
  std::optional<QString> filterSummary{};
  std::optional<QString> exportPill{};
  std::optional<QString> proof{};
  std::optional<AutoSyncStatus> autoSync{};
  std::optional<PhotoCullState> marks{};
  // Why the marks are not shown; empty where they are.
  QString unreadableMarks{};
  std::optional<PixelSizeTexts> pixelSize{};
};

// The text the library's status line starts with; the Develop empty state
// says the same while no photo is open.
inline const QString initialStatusMessage = QStringLiteral("Open a photo to begin");

DevelopStatus developStatus(const DevelopStatusInputs &inputs, const QLocale &locale = QLocale());

// "Picks · ★≥3 · 12 of 240"; none while the filmstrip is unfiltered.
std::optional<QString> filterSummary(GridFilter filter, int minimumRating, qsizetype shown, qsizetype total);
// Counts the selected photos other than the open one.
AutoSyncStatus autoSyncStatus(const QSet<QString> &selections, const std::optional<QString> &photoPath);
// "Exporting 3/12", or "Exporting…" before the first progress report.
QString exportPillText(const std::optional<DevelopStatusInputs::ExportProgress> &progress);
// None while the width is not known.
std::optional<PixelSizeTexts> pixelSizeTexts(qint64 width, qint64 height, const QLocale &locale);
// "★" once per star.
QString ratingStars(int rating);

}  // namespace vornel::library
