/*
 * Extends the version and history lists of a recipe sidecar and returns them; writing them out is
 * left to the caller. A missing list counts as empty, and each added entry gets a fresh id.
 */
#include "library/store/sidecar_rewrite.h"

#include <QUuid>

namespace vornel::library {

namespace {

QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

}  // namespace

std::optional<QList<bridge::PhotoVersionSidecar>> versionsAppendingBeforeSnapshot(
    std::optional<QList<bridge::PhotoVersionSidecar>> versions, const bridge::EditDoc &preDoc, const QString &name,
    const QString &path, const bridge::Recipe &defaultRecipe) {
  // Returning `versions` itself keeps a missing list missing, where returning `list` would turn it
  // into an empty one.
  if (!preDoc.hasEdits(defaultRecipe)) return versions;
  QList<bridge::PhotoVersionSidecar> list = versions.value_or(QList<bridge::PhotoVersionSidecar>());
  if (!list.isEmpty()) {
    const bridge::PhotoVersion last = list.last().toVersion();
    // Only the last version is compared. Several batch changes in a row thus keep the one snapshot
    // from before the first, until a version that isn't automatic follows it.
    if (last.isAuto() || last.doc == preDoc) return versions;
  }
  const bridge::PhotoVersion snapshot(newId(), name, preDoc, std::nullopt, bridge::PhotoVersionKind::Named, true);
  list.append(bridge::PhotoVersionSidecar::fromVersion(snapshot, path));
  return list;
}

QList<bridge::HistoryStepSidecar> historyAppendingStep(std::optional<QList<bridge::HistoryStepSidecar>> history,
                                                       const bridge::EditDoc &previousDoc, const QString &label,
                                                       const bridge::EditDoc &doc, const QString &path) {
  QList<bridge::HistoryStepSidecar> steps = history.value_or(QList<bridge::HistoryStepSidecar>());
  // Without this first step the history would begin with the changed document, and there would be
  // no earlier state to go back to.
  if (steps.isEmpty())
    steps.append(
        bridge::HistoryStepSidecar::fromStep(bridge::HistoryStep(newId(), QStringLiteral("Open"), previousDoc), path));
  steps.append(bridge::HistoryStepSidecar::fromStep(bridge::HistoryStep(newId(), label, doc), path));
  return steps;
}

}  // namespace vornel::library
