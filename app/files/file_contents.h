#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <sys/stat.h>

#include <functional>
#include <optional>

namespace vornel::bridge {

// The whole file, or nothing when it cannot be opened or read or is not a
// regular file; `failure` then says why in words.
std::optional<QByteArray> readWholeFile(const QString &path, QString *failure = nullptr);

// The whole of `file`, opened for reading (and read from its current
// offset), or nothing when it cannot be read; `failure` then says why in
// words.
std::optional<QByteArray> readWholeFile(QFile &file, QString *failure = nullptr);

// Replaces the file's contents, every step checked, and on any failure the
// target is left exactly as it was (files::replace_file). A file the user
// owns and that has no other name is replaced whole: the bytes go to an
// unnamed file in the target's folder, which is written whole, flushed to
// disk and only then renamed over the target, so readers see the old file
// or the new one and a kill leaves nothing else in the folder (where the file
// system has no unnamed files, a hidden temporary file that a later write
// into the folder removes). Another user's file, one whose group the user is
// not in and one with other hard links are rewritten in place, so that they
// stay their owner's with every name: their old bytes are kept in a hidden
// backup beside them until the new ones are on disk, readers may see the new
// bytes over a part of the old meanwhile, and a backup a kill left is put
// back when the program next starts (settleBackupsLeft), or by the next
// write of the file or into its folder. Either way the file keeps its owner
// and group where the process may give them, its extended attributes (the
// desktop's tags and comments, the access list) and its permissions, never
// granting anyone more than before. A symbolic link is written through, not
// replaced. `failure` gets the reason in words when it fails, and errno
// holds it. With FileTimes::Keep the file keeps its access and modification
// times, unless someone other than its owner rewrites it in place.
enum class FileTimes { Renew, Keep };
bool saveFileAtomically(const QString &path, QByteArrayView bytes, QString *failure = nullptr,
                        FileTimes times = FileTimes::Renew);

// As saveFileAtomically, with the new contents written by `write` into the
// open file: false, with errno set, when it cannot write them all.
bool replaceFileWith(const QString &path, const std::function<bool(int file)> &write, QString *failure = nullptr,
                     FileTimes times = FileTimes::Renew);

// Makes a file's new bytes from its old ones, and writes them as
// saveFileAtomically does, with the file locked from before it is read until
// they are in place (files::change_file): a writer of the same file, through
// this name or another, in this program or another, waits its turn and
// then reads what this one left. `change` gets the file open for reading
// (an offset of 0), or nothing where there is no file yet, and answers the
// new bytes, or nothing to leave the file as it is (the change then keeps
// its own reason, and the call succeeds).
using FileChange = std::function<std::optional<QByteArray>(QFile *file)>;
bool changeFileAtomically(const QString &path, const FileChange &change, QString *failure = nullptr,
                          FileTimes times = FileTimes::Renew);

// Copies the file `source` to `destination` in the same one step: the copy
// is like the source in all but its name (owner and group where the process
// may give them, extended attributes, permissions, access and modification
// times). `failure` gets the reason in words when it fails.
bool copyFileAlike(const QString &source, const QString &destination, QString *failure = nullptr);

// The user quit without waiting for the writes under way: the program ends
// without waiting for the threads still writing, once it has saved its own
// settings and given those writes up (abandonFileWrites).
void quitWithoutWaitingForWrites();
bool quittingWithoutWaitingForWrites();
// Every replacement under way or asked for later fails with ECANCELED and
// leaves its file as it was (files::abandon_replacements); the calling
// thread touches no file. What their threads leave unfinished is removed or
// put back by a later write into its folder, as after a kill.
void abandonFileWrites();

// Tells `putRight`, on whichever thread settled it, the path of each photo
// that a settling of a rewrite in place cut short made whole again
// (files::on_photo_put_right): at the start, by a writer of the photo or by
// a sweep of its folder. It is told while that writer holds the photo, so it
// only hands the path on. One listener for the program, set before the first
// write.
void onPhotoPutRight(std::function<void(const QString &photo)> putRight);

// Puts right, on the calling thread, every photo whose rewrite in place an
// earlier run left unfinished (files::settle_backups_left); the listener
// (onPhotoPutRight) is told of each.
void settleBackupsLeft();

// What a look at a file found (files::cut_short_rewrite_of).
struct CutShortLook {
  // 0, or the writer's refusal of a rewrite in place of it cut short and not
  // put right, whose words refusalText gives.
  int refused = 0;
  // It carries no mark and no rewrite's entry, and so stays while its size,
  // modification time and status change time stay as the look was handed
  // them.
  bool unmarkedWhileUnchanged = false;
  // It holds a mix of old and new bytes that a write would first put right
  // (putRight): to be put right before it is read.
  bool putRightFirst = false;
};

// Whether the file at `path` is to be trusted now. `seen` is its status,
// taken by `path` just before. May read the whole file.
CutShortLook cutShortRewriteOf(const QString &path, const struct stat &seen);

// Puts right on the calling thread what a rewrite in place cut short left
// of the file at `path`, writing nothing else (files::put_right): 0, or the
// writer's refusal. The listener (onPhotoPutRight) is told.
int putRight(const QString &path);

// The writer's words for a refusal (files::refusal_text); nothing for an
// answer it has no words of its own for.
std::optional<QString> refusalText(int answer);

// The folder of the journal of rewrites in place, where the user's settings
// place it: where the user is sent to delete an entry.
QString journalFolderPath();

// Writes every byte into the open file, going on after short writes; false,
// with errno set, when the file cannot take them all.
bool writeAllBytes(int file, QByteArrayView bytes);

}  // namespace vornel::bridge
