#include "library/grid_date_text.h"

#include <QHash>
#include <QLocale>
#include <QTimeZone>

#include <unicode/udat.h>

#include <memory>

namespace vornel::library {

namespace {

using DateFormat = std::unique_ptr<UDateFormat, void (*)(UDateFormat *)>;

// Opening an ICU formatter costs far more than formatting with it, and every
// paint of the grid asks for the texts of the headers on screen: the
// formatter of the last locale and zone asked for is kept, with the texts
// it made.
struct Formatter {
  QByteArray locale;
  QByteArray zone;
  DateFormat format{nullptr, udat_close};
  QHash<qint64, QString> texts;

  // The formatter for this locale and zone, opened again when they changed;
  // null when ICU cannot open one.
  UDateFormat *open(const QByteArray &localeName, const QByteArray &zoneId) {
    if (format && localeName == locale && zoneId == zone) return format.get();
    texts.clear();
    locale = localeName;
    zone = zoneId;
    const QString zoneText = QString::fromUtf8(zoneId);
    UErrorCode status = U_ZERO_ERROR;
    format.reset(udat_open(UDAT_NONE, UDAT_MEDIUM, locale.constData(),
                           reinterpret_cast<const UChar *>(zoneText.utf16()), static_cast<int32_t>(zoneText.size()),
                           nullptr, -1, &status));
    if (U_FAILURE(status)) format.reset();
    return format.get();
  }
};

}  // namespace

QString gridDateText(const QDateTime &day) {
  // Headers are painted on the GUI thread; another thread gets its own.
  thread_local Formatter formatter;
  UDateFormat *format = formatter.open(QLocale().name().toUtf8(), day.timeZone().id());
  if (!format) return QLocale().toString(day.date(), QLocale::ShortFormat);
  const qint64 instant = day.toMSecsSinceEpoch();
  if (const auto known = formatter.texts.constFind(instant); known != formatter.texts.cend()) return *known;
  UChar text[128];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = udat_format(format, static_cast<UDate>(instant), text, 128, nullptr, &status);
  if (U_FAILURE(status)) return QLocale().toString(day.date(), QLocale::ShortFormat);
  const QString formatted = QString::fromUtf16(reinterpret_cast<const char16_t *>(text), length);
  formatter.texts.insert(instant, formatted);
  return formatted;
}

}  // namespace vornel::library
