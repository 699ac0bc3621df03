#pragma once

// Reading a creative LUT's .cube text before the engine parses it. Any
// thread: it touches nothing but the file.

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace vornel::session {

// The largest .cube accepted: a 64-point LUT in text is about 10 MiB, so
// anything far beyond that is not a LUT and is not read whole.
inline constexpr qint64 maxCubeFileBytes = qint64(64) << 20;

// The file's text as UTF-8, without a leading byte-order mark; nothing when
// it cannot be read, is larger than maxCubeFileBytes (nothing beyond that is
// read) or is not valid UTF-8. Only a regular file is read: a pipe or a
// device named like a LUT is refused at once rather than waited on. When the
// file cannot be opened or read, `unreadable` says why in words.
std::optional<QByteArray> readCubeFileText(const QString &path, QString *unreadable = nullptr);

// Asks for one .cube file: its path, or nothing when the user cancels.
using CubeFileChooser = std::function<std::optional<QString>()>;

}  // namespace vornel::session
