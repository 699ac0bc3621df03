#pragma once

// Importing presets from an exchange file and exporting the user's presets
// to one. The file is read and written off the GUI thread; the store calls
// and the outcome texts stay on it.

#include "kit/toast_kind.h"
#include "presets/preset_store.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <optional>

namespace vornel::presets {

struct PresetOutcome {
  QString text;
  kit::ToastKind kind = kit::ToastKind::Success;

  bool operator==(const PresetOutcome &) const = default;
};

// An exchange file's bytes, or why it could not be read.
struct PresetFileContents {
  std::optional<QByteArray> bytes;
  QString unreadable;
};
// The whole file, read among the reads quitting need not wait for: only a
// regular file is read, so a pipe named like an exchange file is refused
// at once.
QFuture<PresetFileContents> readPresetFile(const QString &path);
// Adds what the file holds that the store lacks; what to tell the user.
PresetOutcome importPresetFile(PresetStore &store, const PresetFileContents &contents);

// The exchange text of every user preset, or the failure to tell.
struct ExportData {
  std::optional<QByteArray> bytes;
  std::optional<PresetOutcome> failure;
};
ExportData presetExportData(const PresetStore &store);
// Replaces the file whole; the failure to tell, or nothing on success.
QFuture<std::optional<PresetOutcome>> writePresetFile(const QString &path, const QByteArray &bytes);

}  // namespace vornel::presets
