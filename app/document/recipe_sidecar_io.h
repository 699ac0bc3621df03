#pragma once

// The file work of the recipe sidecar store: naming, fingerprints, the
// fingerprint index, and writing one document without ever overwriting a
// sidecar this version cannot read. Everything here touches only the files
// it is given and may run on any thread.

#include "document/recipe_sidecar.h"

#include <QMap>
#include <QString>

#include <optional>

namespace vornel::bridge {

// The sidecar file name of a photo: the SHA-256 of its standardised path
// ("." and ".." resolved, relative paths made absolute) in lower-case hex,
// then ".json". Photos are told apart by path only.
QString recipeSidecarFileName(const QString &photoPath);

// SHA-256 over the first 64 KiB of the file followed by its size in decimal,
// in lower-case hex; nothing when the file cannot be read or is empty. It
// finds a photo's sidecar again after the photo moved.
std::optional<QString> contentFingerprint(const QString &filePath);

// One line on standard error, with the store's prefix.
void logRecipeSidecarProblem(const QString &message);

// The document in the folder's file of that name, or nothing: no file, an
// unreadable one, one that does not decode (logged), or a schema version
// this build does not know.
std::optional<RecipeSidecar> readRecipeSidecarFile(const QString &directory, const QString &fileName);

enum class StoredSidecar { none, readable, newerSchema, unreadable };

// What the sidecar file at the path holds, judged without a word on
// standard error: nothing, a document this version reads, one a newer
// version wrote, or something unreadable (cut off, not JSON, a folder…).
StoredSidecar inspectRecipeSidecarFile(const QString &path);

// Moves an unreadable sidecar out of the way under its name followed by
// ".unreadable-" and the time, where its bytes stay for someone to rescue.
// The name it is kept under; nothing when the file is not unreadable or
// could not be moved (logged).
std::optional<QString> keepUnreadableSidecarAside(const QString &path);

// Writes the document under its photo's file name in the folder with a fresh
// fingerprint, and points the index at it.
// An existing file this version cannot read is never overwritten: one written
// by a newer version stops the write, a corrupt one is first moved aside.
// False, with a line on standard error and the reason in `failure`, when
// nothing was written; the file on disk is then as it was.
bool writeRecipeSidecar(RecipeSidecar sidecar, const QString &directory, QString *failure = nullptr);

// "fingerprints.json": fingerprint to sidecar file name. Nothing when the
// index is missing or unreadable.
std::optional<QMap<QString, QString>> readFingerprintIndex(const QString &directory);

// Removes a sidecar file; a file that is not there is no failure.
void removeRecipeSidecarFile(const QString &filePath);

}  // namespace vornel::bridge
