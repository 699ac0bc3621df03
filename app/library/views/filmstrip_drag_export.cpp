/*
 * Exports the open photo into a fresh folder and, once the file exists, starts a copy drag
 * carrying its URL. A drag is begun, then possibly marked as released while the export runs, and
 * settled when the result arrives: pending_ carries that state across and allows one drag at a
 * time. The busy cursor is tracked apart from it, so that it is restored once whichever way the
 * export ends.
 */
#include "library/views/filmstrip_drag_export.h"

#include "kit/future_result.h"
#include "library/store/library_store.h"
#include "session/edit_session.h"

#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <QUuid>
#include <QWidget>

namespace vornel::library {

using kit::onResult;

// path_ is read from dir_, so dir_ has to stay declared before it.
DragExportFolder::DragExportFolder()
    : dir_(QDir::tempPath() + QStringLiteral("/vornel-drag-XXXXXX")), path_(dir_.path()) {}

DragExportFolder &DragExportFolder::shared() {
  // Removed as the program ends, whether or not its application object is
  // torn down first.
  static DragExportFolder folder;
  return folder;
}

FilmstripDragExport::FilmstripDragExport(LibraryStore &library, QWidget *source, DragExportFolder *folder)
    : QObject(source), library_(library), source_(source), folder_(folder) {
  startDrag = [this](QMimeData *data) {
    auto *drag = new QDrag(source_);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
  };
}

// The override cursor belongs to the whole application and would outlast this object if it went
// away during an export.
FilmstripDragExport::~FilmstripDragExport() { endBusy(); }

void FilmstripDragExport::begin() {
  if (pending_) return;
  session::EditSession &session = library_.session();
  if (!session.photoId() || !session.photoPath()) return;
  DragExportFolder &runFolder = folder_ ? *folder_ : DragExportFolder::shared();
  if (!runFolder.isValid()) {
    library_.setStatus(QStringLiteral("Export failed: no private folder for the dragged file"),
                       kit::ToastKind::Failure);
    return;
  }
  // A folder per drag keeps two drags of one photo apart while the file
  // keeps the name a receiver shows.
  const QString folder = runFolder.path() + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces);
  if (!QDir().mkpath(folder)) {
    library_.setStatus(QStringLiteral("Export failed: could not make ") + folder, kit::ToastKind::Failure);
    return;
  }
  const QString file = folder + QLatin1Char('/') + session.exportSuggestedFilename();
  // Set before the export is started, so that its result finds the drag waiting.
  pending_ = Pending{*session.photoPath(), folder};
  busy_ = true;
  QGuiApplication::setOverrideCursor(Qt::BusyCursor);
  onResult(this, session.exportPhoto(file), [this, file](const session::EditSession::ExportOutcome &outcome) {
    std::optional<QString> failure;
    if (const auto *error = std::get_if<bridge::EngineError>(&outcome))
      failure = error->description();
    else if (std::holds_alternative<session::EditSession::ExportError>(outcome))
      failure = QStringLiteral("No photo is open");
    finished(file, failure);
  });
}

void FilmstripDragExport::buttonReleased() {
  if (pending_) pending_->released = true;
}

void FilmstripDragExport::finished(const QString &file, const std::optional<QString> &failure) {
  endBusy();
  if (!pending_) return;
  // Taken out before anything else runs, so a new drag can begin from a slot of abandoned or while
  // startDrag is still busy.
  const Pending pending = *std::exchange(pending_, std::nullopt);
  const bool samePhoto = library_.session().photoPath() == pending.photoPath;
  // An unwanted export takes its folder with it. After a started drag the folder stays, since the
  // receiver may read the file later than the drop.
  if (failure || pending.released || !samePhoto || !QFileInfo::exists(file)) {
    QDir(pending.folder).removeRecursively();
    if (failure) library_.setStatus(QStringLiteral("Export failed: ") + *failure, kit::ToastKind::Failure);
    emit abandoned();
    return;
  }
  auto *data = new QMimeData;
  data->setUrls({QUrl::fromLocalFile(file)});
  startDrag(data);
}

void FilmstripDragExport::endBusy() {
  if (!busy_) return;
  busy_ = false;
  QGuiApplication::restoreOverrideCursor();
}

}  // namespace vornel::library
