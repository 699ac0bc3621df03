#pragma once

#include <QByteArray>
#include <QString>

namespace vornel::test {

// The file's bytes; empty when it cannot be read.
QByteArray readFile(const QString &path);

// Writes the bytes, creating missing folders; fails the running test when it
// cannot.
void writeFile(const QString &path, const QByteArray &bytes);

}  // namespace vornel::test
