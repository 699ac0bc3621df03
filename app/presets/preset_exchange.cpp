/*
 * Carries presets between the store and exchange files in two halves that the caller joins. An
 * import hands the result of readPresetFile to importPresetFile, and an export hands the bytes of
 * presetExportData to writePresetFile. Disk work answers through a future, store work directly,
 * and a failure in either becomes a text to show.
 */
#include "presets/preset_exchange.h"

#include "files/file_contents.h"
#include "kit/file_reading_pool.h"
#include "presets/drawer_rules.h"

#include <QtConcurrent/QtConcurrentRun>

namespace vornel::presets {

namespace {

PresetOutcome importFailure(const QString &reason) {
  return {QStringLiteral("Couldn\u2019t import presets: ") + reason, kit::ToastKind::Failure};
}

PresetOutcome exportFailure(const QString &reason) {
  return {QStringLiteral("Couldn\u2019t export presets: ") + reason, kit::ToastKind::Failure};
}

}  // namespace

QFuture<PresetFileContents> readPresetFile(const QString &path) {
  // The path is copied into the task, since the caller's string may be gone before the task runs.
  return QtConcurrent::run(kit::fileReadingPool(), [path] {
    PresetFileContents contents;
    contents.bytes = bridge::readWholeFile(path, &contents.unreadable);
    return contents;
  });
}

PresetOutcome importPresetFile(PresetStore &store, const PresetFileContents &contents) {
  if (!contents.bytes) return importFailure(contents.unreadable);
  QString error;
  const std::optional<QList<PresetAsset>> added = store.importData(*contents.bytes, &error);
  // Only a missing list is a failure. An empty one, when every preset was already there, still
  // reports success with a count of 0.
  if (!added) return importFailure(error);
  return {importedPresetsText(added->size()), kit::ToastKind::Success};
}

ExportData presetExportData(const PresetStore &store) {
  QString error;
  std::optional<QByteArray> bytes = store.exportData(std::nullopt, &error);
  if (!bytes) return {std::nullopt, exportFailure(error)};
  return {std::move(bytes), std::nullopt};
}

QFuture<std::optional<PresetOutcome>> writePresetFile(const QString &path, const QByteArray &bytes) {
  return QtConcurrent::run([path, bytes]() -> std::optional<PresetOutcome> {
    QString failure;
    if (bridge::saveFileAtomically(path, bytes, &failure)) return std::nullopt;
    return exportFailure(failure);
  });
}

}  // namespace vornel::presets
