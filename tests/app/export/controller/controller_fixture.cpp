/*
 * Plays the engine, the dialogs and the library for the export tests. Calls are recorded first and
 * answered second, so a test can check even those that fail. Engine answers are mostly delivered
 * through later(), so they need a running event loop, while dialog answers come back at once from
 * a list. The path remembered at open links a later export, which carries only the engine's id, to
 * the failure scripted for that photo.
 */
#include "controller_fixture.h"

#include "export/photo_export.h"

namespace vornel::exporting::testing {

EngineFuture<bridge::PhotoMeta> ScriptedEngine::open(const QString &path) {
  opened.append(path);
  // A failed open returns before an id is made, so ids number the successful opens only.
  if (failOpen.contains(path))
    return later(bridge::EngineResult<bridge::PhotoMeta>(EngineError::engine("cannot open")));
  bridge::PhotoMeta meta;
  meta.id = QStringLiteral("ffi-%1").arg(nextId_++);
  meta.name = QFileInfo(path).fileName();
  pathOfId.insert(meta.id, path);
  if (holdOpens) {
    auto promise = std::make_shared<QPromise<bridge::EngineResult<bridge::PhotoMeta>>>();
    promise->start();
    // The result is already stored but the promise is not finished, so the test needs only to call
    // finish() to let the open go through.
    promise->addResult(bridge::EngineResult<bridge::PhotoMeta>(meta));
    heldOpens.append(promise);
    return promise->future();
  }
  return later(bridge::EngineResult<bridge::PhotoMeta>(meta));
}

EngineFuture<bridge::Done> ScriptedEngine::exportPhoto(const bridge::ExportReq &request) {
  exports.append(request);
  // Runs before the failure is looked up, so the hook can still change how this very export ends.
  if (duringExport) duringExport(request);
  if (const auto failure = failExport.constFind(pathOfId.value(request.photoId)); failure != failExport.cend())
    return later(bridge::EngineResult<bridge::Done>(EngineError::engine(*failure)));
  QFile file(request.path);
  if (file.open(QIODevice::WriteOnly)) file.write("exported by " + request.photoId.toUtf8());
  return later(bridge::EngineResult<bridge::Done>(bridge::Done{}));
}

EngineFuture<bridge::Done> ScriptedEngine::closePhoto(const QString &photoId) {
  closed.append(photoId);
  return later(bridge::EngineResult<bridge::Done>(bridge::Done{}));
}

std::optional<QString> ScriptedDialogs::nextAnswer() {
  if (answers.isEmpty()) return std::nullopt;
  return answers.takeFirst();
}

std::optional<QString> ScriptedDialogs::chooseSaveFile(const QString &suggestedName, const QString &nameFilter,
                                                       const QString &) {
  asked.append(suggestedName);
  nameFilters.append(nameFilter);
  return nextAnswer();
}

std::optional<QString> ScriptedDialogs::chooseFolder(const QString &message, const QString &) {
  asked.append(message);
  return nextAnswer();
}

std::optional<QString> ScriptedDialogs::askName(const QString &, const QString &, const QString &suggestion, QSize) {
  asked.append(suggestion);
  return nextAnswer();
}

QFuture<ExportFailure> FakeLibrary::exportOpenPhoto(const QString &targetPath, const ExportOptionsM &options) {
  openPhotoExports.append({targetPath, options});
  // Needs both a real engine and an open photo, as the request is built from the open photo's id
  // and path.
  if (realEngine_ && open) {
    return exportWithMetadata(*realEngine_, exportRequest(open->id, bridge::EditDoc{}, false, targetPath, options),
                              open->path, options);
  }
  if (!openPhotoFailure) {
    QFile file(targetPath);
    if (file.open(QIODevice::WriteOnly)) file.write("the open photo");
  }
  return later(openPhotoFailure);
}

void FakeSheetSource::answer(const QString &path, const QImage &image) {
  for (Request &request : requests) {
    // Answered requests are skipped, so a path asked for again gets its new picture without
    // touching the finished promise.
    if (request.path != path || request.promise->future().isFinished()) continue;
    request.promise->addResult(image);
    request.promise->finish();
  }
}

QImage picture(Qt::GlobalColor color, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

library::LibraryPhoto photoAt(const QString &path) {
  library::LibraryPhoto photo;
  photo.id = QDir::cleanPath(path);
  photo.url = QUrl::fromLocalFile(path);
  photo.filename = QFileInfo(path).fileName();
  // Lower case first, so "x.CR3" is recognised as raw by the list below.
  photo.ext = QFileInfo(path).suffix().toLower();
  photo.isRaw = QStringList{"dng", "arw", "cr3", "nef", "raf"}.contains(photo.ext);
  return photo;
}

}  // namespace vornel::exporting::testing
