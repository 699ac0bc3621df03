#pragma once

// What the edit-session benchmarks share: the Qt application they run in, a
// 24-megapixel JPEG, a wait that runs the event loop, and a library that
// keeps sidecars in a temporary folder and answers the rest with nothing.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include "bridge/engine_replies.h"
#include "bridge/recipe_contract.h"
#include "document/recipe_sidecar_store.h"
#include "kit/toast_kind.h"
#include "session/edit_session.h"
#include "session/session_library.h"

namespace vornel::bench {

constexpr int kPhotoWidth = 6000;
constexpr int kPhotoHeight = 4000;

inline QCoreApplication &application() {
  static int argc = 1;
  static char name[] = "session-bench";
  static char *argv[] = {name, nullptr};
  static QCoreApplication *app = new QCoreApplication(argc, argv);
  return *app;
}

inline QString makeJpeg(const QTemporaryDir &folder) {
  QImage image(kPhotoWidth, kPhotoHeight, QImage::Format_RGB32);
  for (int y = 0; y < kPhotoHeight; ++y) {
    auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < kPhotoWidth; ++x) row[x] = qRgb(x * 255 / kPhotoWidth, y * 255 / kPhotoHeight, 100);
  }
  const QString path = folder.filePath(QStringLiteral("bench-24mp.jpg"));
  image.save(path, "JPEG", 92);
  return path;
}

// Sleeps between events: processEvents with a time limit drops
// WaitForMoreEvents and would spin, charging the wait to the GUI thread's CPU
// and taking a processor from the threads being measured. The timer wakes it
// for conditions that other threads change.
inline bool runUntil(const std::function<bool()> &condition) {
  QDeadlineTimer deadline(60000);
  QTimer wake;
  wake.start(5);
  while (!condition() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return condition();
}

// Runs the event loop for the whole interval, as the GUI thread does between
// two pointer events.
inline void runFor(int milliseconds) {
  QDeadlineTimer deadline(milliseconds);
  while (!deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, int(std::max<qint64>(1, deadline.remainingTime())));
}

// Opens a 24-megapixel photo the engine never decoded, for benchmarks of
// the session's own bookkeeping.
inline void openPlaceholderPhoto(session::EditSession &session, const QTemporaryDir &folder) {
  const QString path = folder.filePath(QStringLiteral("photo.jpg"));
  session.beginOpen(path);
  session.loadPhoto(bridge::PhotoMeta{.id = QStringLiteral("ffi-bench"),
                                      .name = QStringLiteral("photo.jpg"),
                                      .width = kPhotoWidth,
                                      .height = kPhotoHeight},
                    path, {});
}

class BenchLibrary final : public QObject, public session::SessionLibrary {
 public:
  explicit BenchLibrary(const QString &folder) : store_(folder) {}
  QObject *libraryObject() override { return this; }
  void setStatusMessage(const QString &) override {}
  void setStatus(const QString &, std::optional<kit::ToastKind>) override {}
  void showActionHUD(const QString &) override {}
  bridge::RecipeSidecarStore &recipeStore() override { return store_; }
  void setEdited(const QString &, bool) override {}
  bool gradedThumbIsUpToDate(const QString &, const QString &) const override { return false; }
  void storeGradedThumb(const QImage &, const QString &, const QString &) override {}
  exporting::ExportOptionsM exportOptions() const override { return {}; }
  std::optional<bridge::RecipeContract> contract() const override { return std::nullopt; }
  bridge::Recipe defaultRecipe() const override { return {}; }
  bool autoSyncEnabled() const override { return false; }
  void autoSyncBroadcast(const QSet<QString> &, bool) override {}

 private:
  bridge::RecipeSidecarStore store_;
};

}  // namespace vornel::bench
