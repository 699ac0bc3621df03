#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vornel::bridge {

// The whole file, or nothing when it cannot be opened or read.
std::optional<QByteArray> readWholeFile(const QString &path);

// Replaces the file in one step (readers see the old file or the new one,
// never a part), flushed to disk; `failure` gets the reason when it fails.
bool saveFileAtomically(const QString &path, const QByteArray &bytes, QString *failure = nullptr);

}  // namespace vornel::bridge
