#pragma once

// A library, an engine and dialogs that tests script, around one export
// controller bound to settings in a temporary file.

#include "export/controller/export_controller.h"
#include "export/controller/export_sheet_source.h"
#include "basics/app_defaults.h"

#include "document/recipe_sidecar_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace vornel::exporting::testing {

using bridge::EngineError;
using bridge::EngineFuture;

// A future that finishes on the next turn of the event loop, as the engine's
// answers do, so that callers attach their continuations first.
template <class T>
QFuture<T> later(T value) {
  auto promise = std::make_shared<QPromise<T>>();
  promise->start();
  QTimer::singleShot(0, [promise, value = std::move(value)]() mutable {
    promise->addResult(std::move(value));
    promise->finish();
  });
  return promise->future();
}

// Opens, exports and closes as told; writes a small file for each export so
// that later names see it on disk. Every other request fails.
class ScriptedEngine final : public bridge::GradingEngine {
 public:
  bool isReady() const override { return true; }
  std::optional<bridge::EngineCapabilities> capabilities() override { return std::nullopt; }
  std::optional<bridge::EngineParamSpecs> paramSpecs() override { return std::nullopt; }
  QList<bridge::PresetInfo> presetList() override { return {}; }
  std::optional<bridge::CreativeLutM> parseCubeLut(const QByteArray &) override { return std::nullopt; }

  EngineFuture<bridge::PhotoMeta> open(const QString &path) override;
  EngineFuture<bridge::Done> exportPhoto(const bridge::ExportReq &request) override;
  EngineFuture<bridge::Done> closePhoto(const QString &photoId) override;

  EngineFuture<bridge::RenderResult> render(const bridge::RenderReq &) override {
    return failed<bridge::RenderResult>();
  }
  EngineFuture<bridge::PresentResult> present(const bridge::PresentReq &) override {
    return failed<bridge::PresentResult>();
  }
  EngineFuture<bridge::GradedBuffer> renderRaw(const bridge::RenderReq &) override {
    return failed<bridge::GradedBuffer>();
  }
  EngineFuture<bridge::HistogramData> histogram(const bridge::HistogramReq &) override {
    return failed<bridge::HistogramData>();
  }
  EngineFuture<bridge::WaveformData> waveform(const bridge::WaveformReq &) override {
    return failed<bridge::WaveformData>();
  }
  EngineFuture<bridge::WbData> pickWhiteBalance(const bridge::WbReq &) override { return failed<bridge::WbData>(); }
  EngineFuture<QList<double>> samplePixel(const bridge::WbReq &) override { return failed<QList<double>>(); }
  EngineFuture<QList<bridge::PresetPreview>> renderPresets(const bridge::RenderPresetsReq &) override {
    return failed<QList<bridge::PresetPreview>>();
  }
  EngineFuture<bridge::ThumbnailResult> rawThumbnail(const QString &, qint64) override {
    return failed<bridge::ThumbnailResult>();
  }
  EngineFuture<bridge::Done> attachSurface(std::shared_ptr<void>, quint32, quint32) override {
    return failed<bridge::Done>();
  }
  QFuture<void> detachSurface() override { return QtFuture::makeReadyFuture(); }
  EngineFuture<bridge::Done> resizeSurface(quint32, quint32) override { return failed<bridge::Done>(); }
  EngineFuture<bridge::Done> setDisplayProfile(const std::optional<QByteArray> &,
                                               std::optional<bridge::DisplayProofSpace>) override {
    return failed<bridge::Done>();
  }

  // Paths whose open fails, and whose export fails with the engine's text.
  QSet<QString> failOpen;
  QHash<QString, QString> failExport;
  // Runs inside each export, before it answers.
  std::function<void(const bridge::ExportReq &)> duringExport;
  // When set, opens wait in heldOpens until the test answers them.
  bool holdOpens = false;
  QList<std::shared_ptr<QPromise<bridge::EngineResult<bridge::PhotoMeta>>>> heldOpens;

  QStringList opened;  // paths
  QList<bridge::ExportReq> exports;
  QStringList closed;  // engine ids
  QHash<QString, QString> pathOfId;

 private:
  template <class T>
  static EngineFuture<T> failed() {
    return QtFuture::makeReadyFuture(bridge::EngineResult<T>(EngineError::noSession()));
  }
  int nextId_ = 1;
};

// The answers the dialogs give, in order; nothing answers Cancel.
class ScriptedDialogs final : public ExportDialogs {
 public:
  std::optional<QString> chooseSaveFile(const QString &suggestedName, const QString &nameFilter,
                                        const QString &defaultSuffix) override;
  std::optional<QString> chooseFolder(const QString &message, const QString &acceptLabel) override;
  std::optional<QString> askName(const QString &message, const QString &informativeText, const QString &suggestion,
                                 QSize fieldSize) override;

  QList<std::optional<QString>> answers;
  QStringList asked;  // the suggested name, the folder message or the name suggestion
  QStringList nameFilters;

 private:
  std::optional<QString> nextAnswer();
};

struct Status {
  QString text;
  std::optional<kit::ToastKind> toast;
  bool operator==(const Status &) const = default;
};

class FakeLibrary final : public QObject, public ExportLibrary {
 public:
  // With an engine, the open photo is exported through it as the edit
  // session does; else the scripted engine serves and the open photo's
  // export only writes a file.
  explicit FakeLibrary(const QString &sidecarFolder, std::unique_ptr<bridge::GradingEngine> engine = {})
      : realEngine_(std::move(engine)), recipes_(sidecarFolder) {}

  QObject *libraryObject() override { return this; }
  void setStatus(const QString &text, std::optional<kit::ToastKind> toast) override { statuses.append({text, toast}); }
  bridge::GradingEngine &engine() override { return realEngine_ ? *realEngine_ : engine_; }
  bridge::RecipeSidecarStore &recipeStore() override { return recipes_; }
  bridge::Recipe defaultRecipe() const override { return {{"exposure", 0.0}, {"contrast", 0.0}}; }
  void revealFile(const QString &path) override { revealed.append(path); }
  std::optional<OpenPhoto> openPhoto() const override { return open; }
  QFuture<ExportFailure> exportOpenPhoto(const QString &targetPath, const ExportOptionsM &options) override;
  void commitOpenPhoto(const QString &label) override { commits.append(label); }

  ScriptedEngine &scriptedEngine() { return engine_; }

  std::optional<OpenPhoto> open;
  // The open photo's export answers this (nothing: written).
  ExportFailure openPhotoFailure;
  QList<std::pair<QString, ExportOptionsM>> openPhotoExports;
  QList<Status> statuses;
  QStringList revealed;
  QStringList commits;

 private:
  ScriptedEngine engine_;
  std::unique_ptr<bridge::GradingEngine> realEngine_;
  bridge::RecipeSidecarStore recipes_;
};

// The open photo and the pictures the export sheet reads, as tests set them;
// each file thumbnail waits until the test answers it.
class FakeSheetSource final : public ExportSheetSource {
 public:
  SheetPhoto openPhoto() const override { return open; }
  std::optional<QImage> openPhotoPreview() const override { return preview; }
  std::optional<QImage> gradedThumbnail(const library::LibraryPhoto &photo) const override {
    return graded.contains(photo.id) ? std::optional<QImage>(graded.value(photo.id)) : std::nullopt;
  }
  QFuture<QImage> fileThumbnail(const QString &path, int maxPixel) override {
    auto promise = std::make_shared<QPromise<QImage>>();
    promise->start();
    requests.append({path, maxPixel, promise});
    return promise->future();
  }

  // Changes the open photo as the edit session would, telling the sheet.
  void setOpen(const SheetPhoto &photo) {
    open = photo;
    emit openPhotoChanged();
  }
  // Answers the request for this path.
  void answer(const QString &path, const QImage &image);

  struct Request {
    QString path;
    int maxPixel;
    std::shared_ptr<QPromise<QImage>> promise;
  };
  SheetPhoto open;
  std::optional<QImage> preview;
  QHash<QString, QImage> graded;  // by photo id
  QList<Request> requests;
};

// A one-colour picture, told apart by its colour.
QImage picture(Qt::GlobalColor color, QSize size = {60, 40});

// A photo file in the folder, as the library lists it.
library::LibraryPhoto photoAt(const QString &path);

}  // namespace vornel::exporting::testing
