#pragma once

#include <QString>

#include <functional>

namespace vornel::bridge {

// Runs writes to one file one at a time, across threads, and answers what the
// write answered. Each changes what the file holds when it runs (a mark's
// rating or flag), so none is left out for a later one, which may change
// something else.
bool runSerializedWrite(const QString &filePath, const std::function<bool()> &write);

// How many writes to the file are running or waiting to run.
int serializedWritesInFlight(const QString &filePath);

}  // namespace vornel::bridge
