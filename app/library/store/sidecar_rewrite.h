#pragma once

// What a batch change (a paste, a sync, a preset) adds to a photo's recipe
// sidecar besides the new document: a safety copy of the document from
// before, and history steps a later undo in Develop walks back through.

#include "document/recipe_sidecar.h"

#include <QList>
#include <QString>

#include <optional>

namespace vornel::library {

// An automatic version named `name` holding `preDoc`, unless the photo had no
// edits, its last version is automatic already, or that version equals
// `preDoc`.
std::optional<QList<bridge::PhotoVersionSidecar>> versionsAppendingBeforeSnapshot(
    std::optional<QList<bridge::PhotoVersionSidecar>> versions, const bridge::EditDoc &preDoc, const QString &name,
    const QString &path, const bridge::Recipe &defaultRecipe);

// A step `label` for `doc`, after an "Open" step for `previousDoc` when the
// photo had no history.
QList<bridge::HistoryStepSidecar> historyAppendingStep(std::optional<QList<bridge::HistoryStepSidecar>> history,
                                                       const bridge::EditDoc &previousDoc, const QString &label,
                                                       const bridge::EditDoc &doc, const QString &path);

}  // namespace vornel::library
