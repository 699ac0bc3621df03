#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace vornel::bridge {

// The whole file, or nothing when it cannot be opened or read.
std::optional<QByteArray> readWholeFile(const QString &path);

// Replaces the file in one step: readers see the old file or the new one,
// never a part. The bytes go to a hidden temporary file beside the target
// (".", the name, a unique part, ".tmp"), which is written whole, flushed to
// disk and closed, every step checked, before it is renamed over the target;
// on any failure (a full disk cuts a write short) the temporary file is
// removed and the target is left exactly as it was. An existing target keeps
// its permissions, and a symbolic link is written through, not replaced.
// `failure` gets the reason in words when it fails, and errno holds it. With FileTimes::Keep the new file
// takes the old one's access and modification times.
enum class FileTimes { Renew, Keep };
bool saveFileAtomically(const QString &path, QByteArrayView bytes, QString *failure = nullptr,
                        FileTimes times = FileTimes::Renew);

}  // namespace vornel::bridge
