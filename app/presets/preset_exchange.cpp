#include "presets/preset_exchange.h"

#include "files/file_contents.h"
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

QFuture<std::optional<QByteArray>> readPresetFile(const QString &path) {
  return QtConcurrent::run([path] { return bridge::readWholeFile(path); });
}

PresetOutcome importPresetFile(PresetStore &store, const std::optional<QByteArray> &contents) {
  if (!contents) return importFailure(QStringLiteral("The file couldn\u2019t be read."));
  QString error;
  const std::optional<QList<PresetAsset>> added = store.importData(*contents, &error);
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
