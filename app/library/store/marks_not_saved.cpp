/*
 * Turns a list of refused marks into one message for the user. marksNotSavedMessage opens it with
 * a file name or a count; a lone failure gets its reason directly, while several go through
 * groupedReasons, which gathers the photos whose reason reads alike. marksNotSavedReason supplies
 * the words in two forms, for one photo and for several, and the size of the group decides which
 * is shown. The reasons written here are clauses without a full stop, because they follow a dash
 * or colon and may be joined by semicolons.
 */
#include "library/store/marks_not_saved.h"

#include "files/file_contents.h"
#include "files/write_failure_text.h"
#include "library/store/photo_count.h"

#include <QMap>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace vornel::library {

namespace {

using bridge::MarkWriteFailure;

// Why the marks of one photo, or of several refused alike, were not saved:
// the photo's words, and the same reason said of several.
struct Reason {
  QString one;
  QString many;
};

// The marks of a RAW photo go to an XMP sidecar and those of other photos into the file itself, so
// the words name whichever could not be read.
Reason unreadableReason(bool raw) {
  if (raw)
    return {QStringLiteral("its XMP sidecar can’t be read, so it was left unchanged"),
            QStringLiteral("their XMP sidecars can’t be read, so they were left unchanged")};
  return {QStringLiteral("its metadata can’t be read, so it was left unchanged"),
          QStringLiteral("their metadata can’t be read, so they were left unchanged")};
}

Reason notWritableReason(bool raw) {
  if (raw)
    return {QStringLiteral("Vornel isn’t allowed to write its XMP sidecar"),
            QStringLiteral("Vornel isn’t allowed to write their XMP sidecars")};
  return {QStringLiteral("Vornel isn’t allowed to write this photo"),
          QStringLiteral("Vornel isn’t allowed to write these photos")};
}

// Both forms are built on each call and the caller picks one. `raw` matters only to the failures
// that reasonDependsOnKind names; the two must be changed together.
Reason marksNotSavedReason(MarkWriteFailure failure, bool raw) {
  // There is no default label, so a compiler can warn when a new failure has no case here.
  switch (failure) {
    case MarkWriteFailure::unreadableMetadata: return unreadableReason(raw);
    case MarkWriteFailure::unsupportedFormat:
      return {QStringLiteral("this format can’t hold ratings or flags"),
              QStringLiteral("their format can’t hold ratings or flags")};
    case MarkWriteFailure::noPermission:
      // The shared text is dereferenced unchecked, here and in the cases below that use it, so
      // writeFailureText must have words for each of these failures.
      return {*bridge::writeFailureText(failure), QStringLiteral("Vornel isn’t allowed to write in their folder")};
    case MarkWriteFailure::noSpace:
      return {*bridge::writeFailureText(failure), QStringLiteral("no space left on their disk")};
    case MarkWriteFailure::fileNotWritable: return notWritableReason(raw);
    case MarkWriteFailure::busy:
      return {*bridge::writeFailureText(failure), QStringLiteral("another Vornel is still writing them")};
    case MarkWriteFailure::heldByAnotherProgram:
      return {*bridge::writeFailureText(failure), QStringLiteral("another program is holding them")};
    // The user is meant to type this command, so the attribute name in it has to stay the one that
    // rewrites really set, here and in the next two cases.
    case MarkWriteFailure::cutShort:
      return {QStringLiteral("a rewrite of it was cut short, so it may be half written; once it is as you want it, "
                             "remove its mark with “setfattr -x user.vornel.rewrite”"),
              QStringLiteral("rewrites of them were cut short, so they may be half written; once each is as you "
                             "want it, remove its mark with “setfattr -x user.vornel.rewrite”")};
    case MarkWriteFailure::cutShortByAnotherUser:
      return {QStringLiteral("another user’s Vornel was cut short rewriting it and puts it right when it next "
                             "starts; if it is already as you want it, remove its mark with “setfattr -x "
                             "user.vornel.rewrite”"),
              QStringLiteral("another user’s Vornel was cut short rewriting them and puts them right when it next "
                             "starts; if they are already as you want them, remove their marks with “setfattr -x "
                             "user.vornel.rewrite”")};
    case MarkWriteFailure::cutShortForGood:
      return {*bridge::writeFailureText(failure),
              QStringLiteral("these files are marked as cut short in rewrites that no Vornel can put right, so they "
                             "may be half written; once each is as you want it, remove its mark with “setfattr -x "
                             "user.vornel.rewrite”")};
    // The path is asked for when the message is built and comes last, so that nothing runs on
    // after it.
    case MarkWriteFailure::backupUnusable:
      return {*bridge::writeFailureText(failure),
              QStringLiteral("rewrites of them were cut short and their backups can’t be used, so they may be half "
                             "written; once each is as you want it, delete the files naming them in ") +
                  bridge::journalFolderPath()};
    // One text serves both forms, so it has to read well for a single photo and for several.
    case MarkWriteFailure::homeFull:
    case MarkWriteFailure::dataFolderRefused:
      return {*bridge::writeFailureText(failure), *bridge::writeFailureText(failure)};
    case MarkWriteFailure::tooLarge:
      return {QStringLiteral("it is too large for Vornel to rewrite in place"),
              QStringLiteral("they are too large for Vornel to rewrite in place")};
    case MarkWriteFailure::photoNotWritable:
      return {QStringLiteral("Vornel isn’t allowed to write this photo, so it makes no XMP sidecar beside it"),
              QStringLiteral("Vornel isn’t allowed to write these photos, so it makes no XMP sidecars beside them")};
    case MarkWriteFailure::metadataTooLarge:
      return {
          QStringLiteral("its XMP metadata is too large to hold ratings or flags as well, so it was left unchanged"),
          QStringLiteral("their XMP metadata is too large to hold ratings or flags as well, so they were left "
                         "unchanged")};
    case MarkWriteFailure::abandoned:
      return {QStringLiteral("Vornel quit before it was saved"), QStringLiteral("Vornel quit before they were saved")};
    // Leaves the switch for the general advice below, which also catches a value that matches no
    // case.
    case MarkWriteFailure::other: break;
  }
  return {QStringLiteral("check Vornel has access to its folder"),
          QStringLiteral("check Vornel has access to their folder")};
}

// Only the failures whose words differ for a RAW photo's sidecar tell the
// photos apart by kind.
bool reasonDependsOnKind(MarkWriteFailure failure) {
  // A failure whose words come to depend on the kind must be added here. Otherwise its key in
  // groupedReasons holds false, and RAW photos are told the words for other photos.
  return failure == MarkWriteFailure::unreadableMetadata || failure == MarkWriteFailure::fileNotWritable;
}

// "2 photos: their XMP sidecars can’t be read, …", or for one photo its name:
// "p3.jpg: Vornel isn’t allowed to write in its folder".
QString groupText(const QList<LibraryPhoto> &photos, const Reason &reason) {
  // A group of one is named instead of counted, which is why it takes the singular reason even
  // when other groups are in the message.
  if (photos.size() == 1) return photos.first().filename + QStringLiteral(": ") + reason.one;
  return photoCount(photos.size()) + QStringLiteral(": ") + reason.many;
}

// The refused photos gathered by reason, the largest group first; groups of
// one size keep the order of the failures. One reason for them all needs no
// count of its own.
QString groupedReasons(const QList<FailedMark> &failed) {
  // The key is the failure's number and whether the RAW words apply. A RAW and a JPEG that both
  // have unreadable metadata form two groups, while the same two on a full disk form one, since
  // the flag stays false for both.
  QMap<std::pair<int, bool>, QList<LibraryPhoto>> groups;
  for (const FailedMark &mark : failed)
    groups[{int(mark.failure), reasonDependsOnKind(mark.failure) && mark.photo.isRaw}].append(mark.photo);
  // A map is ordered by its keys, so the groups are copied to a list that can be ordered by size.
  QList<std::pair<std::pair<int, bool>, QList<LibraryPhoto>>> ordered;
  for (auto group = groups.cbegin(); group != groups.cend(); ++group) ordered.append({group.key(), group.value()});
  // Stability keeps the map's key order among equals: groups of 1, 3 and 1 photos become 3, 1, 1,
  // with the two single ones in their former order. The comparison must stay strict, as the sort
  // requires.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const auto &a, const auto &b) { return a.second.size() > b.second.size(); });
  const auto reasonOf = [](const std::pair<int, bool> &key) {
    return marksNotSavedReason(MarkWriteFailure(key.first), key.second);
  };
  // The plural is right even here, because the only caller comes with two or more failures. Three
  // photos refused for lack of space out of 12 read "3 of 12 photos — no space left on their
  // disk".
  if (ordered.size() == 1) return reasonOf(ordered.first().first).many;
  QStringList texts;
  for (const auto &[key, photos] : std::as_const(ordered)) texts.append(groupText(photos, reasonOf(key)));
  return texts.join(QStringLiteral("; "));
}

}  // namespace

// Needs at least one failure: an empty list would give a count of 0 and no reason after the dash.
QString marksNotSavedMessage(const QList<FailedMark> &failed, qsizetype photos) {
  QString text = QStringLiteral("Couldn’t save metadata for ");
  if (failed.size() == 1)
    return text + failed.first().photo.filename + QStringLiteral(" — ") +
           marksNotSavedReason(failed.first().failure, failed.first().photo.isRaw).one;
  // "of" appears only when some photos were saved: 3 refused out of 12 give "3 of 12 photos", and
  // 12 out of 12 give just "12 photos".
  text += failed.size() == photos ? photoCount(photos)
                                  : QString::number(failed.size()) + QStringLiteral(" of ") + photoCount(photos);
  return text + QStringLiteral(" — ") + groupedReasons(failed);
}

}  // namespace vornel::library
