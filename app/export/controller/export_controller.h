#pragma once

// The application's one export coordinator: the current options and saved
// export presets, whether the export sheet is shown and for what, and the
// state of the running export. Lives on the GUI thread; the library store
// creates it and binds it to itself and the settings.

#include "export/controller/export_dialogs.h"
#include "export/controller/export_library.h"
#include "export/export_preset.h"
#include "kit/assign_notifying.h"
#include "photos/library_photo.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace vornel::shell {
class AppDefaults;
}

namespace vornel::exporting {

class ExportController : public QObject {
  Q_OBJECT

 public:
  // What the export sheet shows: nothing, the open photo, or these photos.
  struct Presentation {
    enum class Kind { None, Single, Batch };
    Kind kind = Kind::None;
    QList<library::LibraryPhoto> photos{};  // a batch's, never empty

    bool operator==(const Presentation &) const = default;
  };

  struct Progress {
    qint64 done = 0;
    qint64 total = 0;
    QString currentName{};  // empty when none

    bool operator==(const Progress &) const = default;
  };

  explicit ExportController(QObject *parent = nullptr);
  ~ExportController() override;

  // Reads the export keys and the saved presets once. The library is held
  // weakly; the defaults must outlive the controller.
  void bind(ExportLibrary &library, shell::AppDefaults &defaults);
  void setDialogs(std::shared_ptr<ExportDialogs> dialogs);

  const ExportOptionsM &options() const { return options_; }
  void setOptions(const ExportOptionsM &options);
  const QList<ExportPreset> &presets() const { return presets_; }
  std::optional<QUuid> lastPresetId() const { return lastPresetId_; }
  const Presentation &presentation() const { return presentation_; }
  const std::optional<Progress> &progress() const { return progress_; }
  bool isExporting() const { return isExporting_; }
  bool cancelRequested() const { return cancelRequested_; }
  const std::optional<QString> &lastExportPath() const { return lastExportPath_; }
  const std::optional<QString> &summary() const { return summary_; }

  // The saved preset applied last, while it is still saved.
  std::optional<ExportPreset> lastPreset() const;
  // Saves the current options under a name of its own ("Look", "Look 2" …).
  ExportPreset savePreset(const QString &name);
  void applyPreset(const ExportPreset &preset);
  void deletePreset(const ExportPreset &preset);
  // "JPEG · Full", "PNG · 2048".
  QString suggestedPresetName() const;
  void promptSaveCurrentAsPreset();

  void presentSingle();
  void presentBatch(const QList<library::LibraryPhoto> &photos);
  void dismiss();
  qint64 batchCount() const;
  void requestCancel();
  void revealLastExport();

  // Starts, each asking for its destination first; a start while an export
  // runs waits for it, and only the latest waiting start survives.
  void startSingleExport();
  void startBatchExport();
  void startBatch(const QList<library::LibraryPhoto> &photos);

 signals:
  // Any observable field changed.
  void changed();

 private:
  struct BatchRun;

  ExportLibrary *library() const;
  void loadPresets();
  void persistPresets();
  void changeOptions(const ExportOptionsM &options);
  void queue(std::function<void(ExportController &)> start);
  void startBatchExport(const QList<library::LibraryPhoto> &photos);
  void runNextPhoto(std::shared_ptr<BatchRun> run);
  void exportClosedPhoto(std::shared_ptr<BatchRun> run, const library::LibraryPhoto &photo, const QString &target);
  // `name`: the photo's file name, said with the first failure.
  void photoDone(std::shared_ptr<BatchRun> run, const QString &name, const ExportFailure &failure);
  void finishBatch(std::shared_ptr<BatchRun> run);
  void finish(const std::optional<QString> &path, const QString &summary, bool failedOrCancelled);
  template <class T>
  void assign(T &field, const T &value);

  QPointer<QObject> libraryObject_;
  ExportLibrary *library_ = nullptr;
  shell::AppDefaults *defaults_ = nullptr;
  std::shared_ptr<ExportDialogs> dialogs_;

  ExportOptionsM options_{};
  QList<ExportPreset> presets_{};
  std::optional<QUuid> lastPresetId_{};
  Presentation presentation_{};
  std::optional<Progress> progress_{};
  bool isExporting_ = false;
  bool cancelRequested_ = false;
  std::optional<QString> lastExportPath_{};
  std::optional<QString> summary_{};
  std::function<void(ExportController &)> queuedStart_{};
};

template <class T>
void ExportController::assign(T &field, const T &value) {
  // Observers hear only of real changes.
  kit::assignNotifying(*this, field, value, &ExportController::changed);
}

// The summary line of a batch: "Exported 2 photos · 1 skipped · cancelled".
QString batchSummary(qint64 exported, qint64 skipped, qint64 failed, bool cancelled);

}  // namespace vornel::exporting
