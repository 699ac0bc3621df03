#pragma once

#include <QString>

#include <functional>

namespace vornel::bridge {

// Runs writes to one file one at a time, across threads. Each call states the
// whole new content, so a write that is still waiting when a newer one for the
// same file has been asked for is dropped: the newest state always ends up in
// the file, and a stale one never lands after it. A dropped write answers true
// (its content was superseded, not lost).
bool runSerializedWrite(const QString &filePath, const std::function<bool()> &write);

// How many writes to the file are running or waiting to run.
int serializedWritesInFlight(const QString &filePath);

}  // namespace vornel::bridge
