#include "library/store/marks_not_saved.h"

#include "files/write_failure_text.h"
#include "library/store/photo_count.h"

namespace vornel::library {

namespace {

using bridge::MarkWriteFailure;

QString marksNotSavedReason(const LibraryPhoto &photo, MarkWriteFailure failure) {
  switch (failure) {
    case MarkWriteFailure::unreadableMetadata:
      return photo.isRaw ? QStringLiteral("its XMP sidecar can’t be read, so it was left unchanged")
                         : QStringLiteral("its metadata can’t be read, so it was left unchanged");
    case MarkWriteFailure::unsupportedFormat: return QStringLiteral("this format can’t hold ratings or flags");
    case MarkWriteFailure::noPermission:
    case MarkWriteFailure::noSpace:
    case MarkWriteFailure::busy: return *bridge::writeFailureText(failure);
    case MarkWriteFailure::fileNotWritable:
      return photo.isRaw ? QStringLiteral("Vornel isn’t allowed to write its XMP sidecar")
                         : QStringLiteral("Vornel isn’t allowed to write this photo");
    case MarkWriteFailure::photoNotWritable:
      return QStringLiteral("Vornel isn’t allowed to write this photo, so it makes no XMP sidecar beside it");
    case MarkWriteFailure::metadataTooLarge:
      return QStringLiteral("its XMP metadata is too large to hold ratings or flags as well, so it was left unchanged");
    case MarkWriteFailure::abandoned: return QStringLiteral("Vornel quit before it was saved");
    case MarkWriteFailure::other: break;
  }
  return QStringLiteral("check Vornel has access to its folder");
}

}  // namespace

QString marksNotSavedMessage(const QList<FailedMark> &failed, qsizetype photos) {
  QString text = QStringLiteral("Couldn’t save metadata for ");
  if (failed.size() == 1)
    return text + failed.first().photo.filename + QStringLiteral(" — ") +
           marksNotSavedReason(failed.first().photo, failed.first().failure);
  if (failed.size() == photos) return text + photoCount(photos);
  return text + QString::number(failed.size()) + QStringLiteral(" of ") + photoCount(photos);
}

}  // namespace vornel::library
