#include "library/grid_date_text.h"

#include <QLocale>
#include <QTimeZone>

#include <unicode/udat.h>

#include <memory>

namespace vornel::library {

QString gridDateText(const QDateTime &day) {
  const QByteArray locale = QLocale().name().toUtf8();
  const QString zone = QString::fromUtf8(day.timeZone().id());
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<UDateFormat, void (*)(UDateFormat *)> format(
      udat_open(UDAT_NONE, UDAT_MEDIUM, locale.constData(), reinterpret_cast<const UChar *>(zone.utf16()),
                static_cast<int32_t>(zone.size()), nullptr, -1, &status),
      udat_close);
  if (U_FAILURE(status) || !format) return QLocale().toString(day.date(), QLocale::ShortFormat);
  UChar text[128];
  status = U_ZERO_ERROR;
  const int32_t length = udat_format(format.get(), static_cast<UDate>(day.toMSecsSinceEpoch()), text, 128, nullptr,
                                     &status);
  if (U_FAILURE(status)) return QLocale().toString(day.date(), QLocale::ShortFormat);
  return QString::fromUtf16(reinterpret_cast<const char16_t *>(text), length);
}

}  // namespace vornel::library
