#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace vornel::shell {

// The files and links the program was started with: every argument after
// the program name that is not an option.
QStringList launchTexts(const QStringList &arguments);

// The texts as another process (with another working directory) can route
// them: relative file paths made absolute in the working directory; links
// and absolute paths unchanged.
QStringList absoluteLaunchTexts(const QStringList &texts, const QString &workingDirectory);

// Forwarded texts travel as a 4-byte big-endian length and a JSON array of
// texts of at most this many bytes.
inline constexpr qsizetype maxForwardedBytes = 1024 * 1024;
QByteArray encodeForwardedTexts(const QStringList &texts);
// The texts of a frame's JSON part; none when it is not an array of texts.
std::optional<QStringList> decodeForwardedTexts(const QByteArray &json);

}  // namespace vornel::shell
