/*
 * Turns one snapshot of inputs into the texts of the status items. developStatus tests each item's
 * condition and calls the helpers, which depend on their arguments alone. An optional left empty
 * means the item is absent, so no helper has to return a placeholder text.
 */
#include "library/develop_status.h"

#include <QStringList>

namespace vornel::library {

std::optional<QString> filterSummary(GridFilter filter, int minimumRating, qsizetype shown, qsizetype total) {
  // Past this line at least one part exists, so the text cannot begin with a separator. A minimum
  // of 3 without a filter gives "★≥3 · 12 of 240".
  if (filter == GridFilter::all && minimumRating < 1) return std::nullopt;
  QStringList parts;
  if (filter != GridFilter::all) parts.append(gridFilterTexts.rawValue(filter));
  if (minimumRating > 0) parts.append(QStringLiteral("★≥%1").arg(minimumRating));
  return parts.join(QStringLiteral(" · ")) + QStringLiteral(" · %1 of %2").arg(shown).arg(total);
}

AutoSyncStatus autoSyncStatus(const QSet<QString> &selections, const std::optional<QString> &photoPath) {
  qsizetype others = selections.size();
  // The open photo is subtracted only if it is selected: of A, B and C selected, 2 remain with A
  // open, but 3 with D open.
  if (photoPath && selections.contains(*photoPath)) --others;
  if (others == 0) {
    return {QStringLiteral("Auto Sync · idle"),
            QStringLiteral("Auto Sync is armed — select 2+ photos in the filmstrip to broadcast edits"), false};
  }
  return {QStringLiteral("Auto Sync → %1").arg(others),
          QStringLiteral("Auto Sync — slider & curve moves broadcast live to %1 selected photo%2")
              .arg(others)
              .arg(others == 1 ? QString() : QStringLiteral("s")),
          true};
}

QString exportPillText(const std::optional<DevelopStatusInputs::ExportProgress> &progress) {
  if (!progress) return QStringLiteral("Exporting…");
  return QStringLiteral("Exporting %1/%2").arg(progress->done).arg(progress->total);
}

std::optional<PixelSizeTexts> pixelSizeTexts(qint64 width, qint64 height, const QLocale &locale) {
  if (width < 1) return std::nullopt;
  // Widening to double comes before the product: 6000 by 4000 gives 24.0. asprintf ignores
  // `locale`, so the decimal point stays a point while the dimensions follow it.
  const double megapixels = double(width) * double(height) / 1e6;
  return PixelSizeTexts{locale.toString(qlonglong(width)) + QStringLiteral(" × ") + locale.toString(qlonglong(height)),
                        QString::asprintf("%.1f MP", megapixels)};
}

QString ratingStars(int rating) { return rating > 0 ? QString(rating, QChar(0x2605)) : QString(); }

DevelopStatus developStatus(const DevelopStatusInputs &inputs, const QLocale &locale) {
  DevelopStatus status;
  // Without a photo the empty state already says the initial text.
  if (inputs.photoOpen || inputs.statusMessage != initialStatusMessage) status.statusLine = inputs.statusMessage;
  status.reveal = inputs.hasLastExport;
  status.filterSummary =
      filterSummary(inputs.gridFilter, inputs.gridMinimumRating, inputs.shownPhotoCount, inputs.folderPhotoCount);
  // Progress left in the inputs is ignored once isExporting is false.
  if (inputs.isExporting) status.exportPill = exportPillText(inputs.exportProgress);
  if (inputs.proofMode.kind() != bridge::ProofMode::Kind::Off) {
    status.proof = QStringLiteral("Proof: ") + inputs.proofMode.label();
  }
  if (inputs.autoSyncEnabled) status.autoSync = autoSyncStatus(inputs.gridSelections, inputs.photoPath);
  // marks is filled even when unreadableMarks holds a reason, so whoever shows them has to look at
  // that text first.
  if (inputs.photoPath) {
    status.marks = inputs.cull;
    status.unreadableMarks = inputs.unreadableMarks;
  }
  status.pixelSize = pixelSizeTexts(inputs.photoWidth, inputs.photoHeight, locale);
  return status;
}

}  // namespace vornel::library
