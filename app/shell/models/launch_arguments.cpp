/*
 * Picks the files and links out of the command line and carries them between two launches of the
 * program. A second launch takes its texts from launchTexts, makes them absolute and encodes them
 * as one frame. decodeForwardedTexts reads the JSON part only, so the receiver must strip the
 * length prefix first.
 */
#include "shell/models/launch_arguments.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtEndian>

namespace vornel::shell {
namespace {

// "scheme:..." with a scheme of two or more characters; a single letter
// would be a drive, which this desktop does not have, so it is a path too.
bool looksLikeLink(const QString &text) {
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
  return scheme.match(text).hasMatch();
}

}  // namespace

QStringList launchTexts(const QStringList &arguments) {
  QStringList texts;
  // Starts at 1 to skip the program name.
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    if (!arguments[i].startsWith(QLatin1Char('-'))) texts.append(arguments[i]);
  }
  return texts;
}

QStringList absoluteLaunchTexts(const QStringList &texts, const QString &workingDirectory) {
  QStringList absolute;
  for (const QString &text : texts) {
    if (looksLikeLink(text) || QDir::isAbsolutePath(text)) {
      absolute.append(text);
    } else {
      // Joins, then removes "." and "..": "../a.jpg" in "/home/me" becomes "/home/a.jpg".
      absolute.append(QDir::cleanPath(QDir(workingDirectory).absoluteFilePath(text)));
    }
  }
  return absolute;
}

QByteArray encodeForwardedTexts(const QStringList &texts) {
  const QByteArray json = QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact);
  QByteArray frame(4, '\0');
  // The length counts the JSON bytes without the prefix: the single text "a" gives 5 bytes of JSON
  // and a frame of 9.
  qToBigEndian<quint32>(quint32(json.size()), frame.data());
  return frame + json;
}

std::optional<QStringList> decodeForwardedTexts(const QByteArray &json) {
  // Checked before parsing, so an oversized message costs no parse.
  if (json.size() > maxForwardedBytes) return std::nullopt;
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !document.isArray()) return std::nullopt;
  QStringList texts;
  for (const QJsonValue &value : document.array()) {
    // One element that is not a text rejects the whole message; an empty array is valid and gives
    // an empty list.
    if (!value.isString()) return std::nullopt;
    texts.append(value.toString());
  }
  return texts;
}

}  // namespace vornel::shell
