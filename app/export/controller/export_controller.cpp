/*
 * Keeps the export options, the saved presets and what the export sheet shows, and tells observers
 * when they change. bind() connects it to the settings and fills the options and presets from
 * them. After that, preset changes are written back at once, while changed options stay in memory
 * unless a preset is saved from them. State set through assign() notifies only on a real change;
 * savePreset() appends in place and so emits the signal itself.
 */
#include "export/controller/export_controller.h"

#include "document/json_support.h"
#include "basics/app_defaults.h"
#include "basics/app_storage_keys.h"

#include <QMetaType>
#include <QVariant>

namespace vornel::exporting {

namespace keys = shell::AppStorageKeys;

namespace {

bool holdsText(const QVariant &value) { return value.typeId() == QMetaType::QString; }

// Matches the stored type exactly: a bool or the text "90" is no number here, although QVariant
// could convert both.
bool holdsNumber(const QVariant &value) {
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: return true;
    default: return false;
  }
}

}  // namespace

ExportController::ExportController(QObject *parent) : QObject(parent) {}

ExportController::~ExportController() = default;

// The QPointer turns null when the library's object is destroyed, while the raw pointer would
// dangle. Reach the library through here, not through library_.
ExportLibrary *ExportController::library() const { return libraryObject_ ? library_ : nullptr; }

void ExportController::setDialogs(std::shared_ptr<ExportDialogs> dialogs) { dialogs_ = std::move(dialogs); }

void ExportController::bind(ExportLibrary &library, shell::AppDefaults &defaults) {
  library_ = &library;
  libraryObject_ = library.libraryObject();
  defaults_ = &defaults;

  // Starts from the current options, so a setting that is absent or of the wrong type leaves its
  // field as it was. The long edge is the exception: without a stored value it becomes 0, full
  // size.
  ExportOptionsM read = options_;
  if (const QVariant format = defaults.object(keys::defaultExportFormat); holdsText(format))
    read.format = format.toString();
  // The test for more than 0 also turns down NaN, which compares false.
  if (const QVariant quality = defaults.object(keys::defaultExportQuality);
      holdsNumber(quality) && quality.toDouble() > 0)
    read.quality = quality.toDouble();
  read.longEdge = defaults.integer(keys::defaultExportLongEdge, 0);
  if (const QVariant suffix = defaults.object(keys::exportSuffix); holdsText(suffix)) read.suffix = suffix.toString();
  if (const QVariant collision = defaults.object(keys::exportCollision); holdsText(collision))
    read.collision = collisionFromRaw(collision.toString()).value_or(read.collision);
  if (defaults.contains(keys::exportIncludeMetadata))
    read.includeMetadata = defaults.truth(keys::exportIncludeMetadata, read.includeMetadata);
  if (defaults.contains(keys::exportIncludeLocation))
    read.includeLocation = defaults.truth(keys::exportIncludeLocation, read.includeLocation);
  if (const QVariant space = defaults.object(keys::exportColorSpace); holdsText(space))
    read.colorSpace = colorSpaceFromRaw(space.toString()).value_or(read.colorSpace);
  // One assignment for all fields, so observers hear at most one change and never see half-read
  // options.
  assign(options_, read);
  loadPresets();
}

// Needs defaults_ set, which bind() does first. Presets that cannot be decoded leave the list as
// it is.
void ExportController::loadPresets() {
  if (defaults_->contains(keys::exportPresets)) {
    const QByteArray stored = defaults_->data(keys::exportPresets);
    if (const auto file = bridge::decodeJsonText<ExportPresetsFile>(stored.toStdString()))
      assign(presets_, file->presets);
  }
  if (const QVariant last = defaults_->object(keys::exportLastPreset); holdsText(last))
    assign(lastPresetId_, uuidFromText(last.toString()));
}

void ExportController::persistPresets() {
  if (!defaults_) return;
  // The write below replaces what is stored. If that cannot be decoded, its presets never reached
  // presets_, so the raw value is first copied to a key of its own.
  if (defaults_->contains(keys::exportPresets)) {
    const QByteArray stored = defaults_->data(keys::exportPresets);
    if (!bridge::decodeJsonText<ExportPresetsFile>(stored.toStdString()))
      defaults_->setValue(keys::exportPresetsUnreadable, defaults_->object(keys::exportPresets));
  }
  const bridge::Json file = ExportPresetsFile{1, presets_};
  defaults_->setValue(keys::exportPresets, QByteArray::fromStdString(file.dump()));
}

void ExportController::setOptions(const ExportOptionsM &options) { changeOptions(options); }

void ExportController::changeOptions(const ExportOptionsM &options) {
  // Setting equal options again keeps the summary of the last run.
  if (options == options_) return;
  // Changed options prepare another export: the sheet leaves the last run's
  // summary and offers the export button again.
  assign(summary_, std::optional<QString>());
  assign(options_, options);
}

// The remembered id may name a preset that is not in the list; the result is then empty.
std::optional<ExportPreset> ExportController::lastPreset() const {
  if (!lastPresetId_) return std::nullopt;
  for (const ExportPreset &preset : presets_)
    if (preset.id == *lastPresetId_) return preset;
  return std::nullopt;
}

ExportPreset ExportController::savePreset(const QString &name) {
  QString base = name.trimmed();
  if (base.isEmpty()) base = QStringLiteral("Preset");
  const auto isTaken = [this](const QString &candidate) {
    return std::any_of(presets_.cbegin(), presets_.cend(),
                       [&](const ExportPreset &preset) { return preset.name == candidate; });
  };
  QString candidate = base;
  // Counts up from 2 until the name is free: with "Look" and "Look 2" saved, " Look " is trimmed
  // and becomes "Look 3". Names differing only in case count as different.
  for (qint64 n = 2; isTaken(candidate); ++n) candidate = base + QLatin1Char(' ') + QString::number(n);

  const ExportPreset preset{QUuid::createUuid(), candidate, options_};
  presets_.append(preset);
  emit changed();
  persistPresets();
  return preset;
}

void ExportController::applyPreset(const ExportPreset &preset) {
  changeOptions(preset.options);
  // The id stays when the options are edited later, so it names the preset applied last, not one
  // that still matches them.
  assign(lastPresetId_, std::optional<QUuid>(preset.id));
  if (defaults_) defaults_->setValue(keys::exportLastPreset, uuidText(preset.id));
}

void ExportController::deletePreset(const ExportPreset &preset) {
  // The preset may be an element of the list that changes here.
  const QUuid id = preset.id;
  // Works on a copy so that assign() can compare old and new; an unknown id changes nothing and
  // notifies nobody.
  QList<ExportPreset> kept = presets_;
  kept.removeIf([&](const ExportPreset &saved) { return saved.id == id; });
  assign(presets_, kept);
  if (lastPresetId_ == id) {
    assign(lastPresetId_, std::optional<QUuid>());
    if (defaults_) defaults_->remove(keys::exportLastPreset);
  }
  persistPresets();
}

QString ExportController::suggestedPresetName() const {
  const QString edge = options_.longEdge == 0 ? QStringLiteral("Full") : QString::number(options_.longEdge);
  return options_.format.toUpper() + QStringLiteral(" · ") + edge;
}

void ExportController::promptSaveCurrentAsPreset() {
  if (!dialogs_) return;
  const auto name = dialogs_->askName(QStringLiteral("Save Export Preset"),
                                      QStringLiteral("Reuse these export settings from the sheet or File ▸ Export "
                                                     "with Preset."),
                                      suggestedPresetName(), QSize(220, 24));
  if (!name) return;
  const ExportPreset saved = savePreset(*name);
  // Shows the name from the saved preset, since savePreset() may have trimmed or numbered the one
  // typed.
  if (ExportLibrary *owner = library())
    owner->setStatus(QStringLiteral("Saved export preset “%1”").arg(saved.name), kit::ToastKind::Success);
}

void ExportController::presentSingle() {
  assign(summary_, std::optional<QString>());
  assign(presentation_, Presentation{Presentation::Kind::Single, {}});
}

void ExportController::presentBatch(const QList<library::LibraryPhoto> &photos) {
  // An empty list leaves the sheet as it is, which keeps a batch presentation from ever being
  // empty.
  if (photos.isEmpty()) return;
  assign(summary_, std::optional<QString>());
  assign(presentation_, Presentation{Presentation::Kind::Batch, photos});
}

void ExportController::dismiss() {
  assign(presentation_, Presentation{});
  // Closing the sheet does not stop a running export, so its progress stays.
  if (!isExporting_) assign(progress_, std::optional<Progress>());
}

qint64 ExportController::batchCount() const {
  return presentation_.kind == Presentation::Kind::Batch ? presentation_.photos.size() : 0;
}

// Only raises the flag; nothing is interrupted here.
void ExportController::requestCancel() { assign(cancelRequested_, true); }

void ExportController::revealLastExport() {
  if (!lastExportPath_) return;
  if (ExportLibrary *owner = library()) owner->revealFile(*lastExportPath_);
}

}  // namespace vornel::exporting
