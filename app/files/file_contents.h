#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

namespace vornel::bridge {

// The whole file, or nothing when it cannot be opened or read or is not a
// regular file; `failure` then says why in words.
std::optional<QByteArray> readWholeFile(const QString &path, QString *failure = nullptr);

// Replaces the file in one step: readers see the old file or the new one,
// never a part. The bytes go to an unnamed file in the target's folder, which
// is written whole, flushed to disk and given a name only then, every step
// checked, and is renamed over the target at once; on any failure the target
// is left exactly as it was, and a kill at any moment leaves nothing else in
// the folder (where the file system has no unnamed files, a hidden temporary
// file that a later write into the folder removes). The file that replaces an
// existing target is like it in all but its bytes: its owner and group where
// the process may give them, its extended attributes (the desktop's tags and
// comments, the access list) and its permissions, never granting anyone more
// than before. A symbolic link is written through, not replaced.
// `failure` gets the reason in words when it fails, and errno holds it. With
// FileTimes::Keep the new file takes the old one's access and modification
// times.
enum class FileTimes { Renew, Keep };
bool saveFileAtomically(const QString &path, QByteArrayView bytes, QString *failure = nullptr,
                        FileTimes times = FileTimes::Renew);

// As saveFileAtomically, with the new contents written by `write` into the
// open file: false, with errno set, when it cannot write them all.
bool replaceFileWith(const QString &path, const std::function<bool(int file)> &write, QString *failure = nullptr,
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
// leaves its file as it was, and no temporary file of theirs stays in a
// folder. Their threads may go on writing into files without a name.
void abandonFileWrites();

// Writes every byte into the open file, going on after short writes; false,
// with errno set, when the file cannot take them all.
bool writeAllBytes(int file, QByteArrayView bytes);

}  // namespace vornel::bridge
