/*
 * Turns a control's number into display text and typed text back into a number. string() picks
 * sign, scale and unit by kind; parse() strips those marks and then undoes the scale. Both ask
 * gradeRule() how a grade is written, so a change to one direction needs its counterpart in the
 * other. The text is rounded, so a round trip may give a nearby value instead of the same one.
 */
#include "kit/param_format.h"

#include "kit/whole_number.h"

#include <QLocale>

#include <charconv>
#include <cmath>

namespace vornel::kit {

namespace {

constexpr QChar minusSign(0x2212);

// A whole number with the sign rule of hues and percentages: a minus sign
// below zero, a plus only when the range reaches below zero.
QString signedWhole(qint64 number, double rangeMin) {
  if (number < 0) return minusSign + QString::number(-number);
  // Zero takes no sign, and a range that starts at zero or above needs no plus: 25 reads "+25"
  // with a minimum of -1 but "25" with a minimum of 0.
  if (number == 0 || rangeMin >= 0) return QString::number(number);
  return u'+' + QString::number(number);
}

// The whole text as a C floating-point number (exponent, "inf" and "nan"
// included), or none.
std::optional<double> readNumber(const QString &text) {
  const QByteArray bytes = text.toLatin1();
  if (bytes.isEmpty() || text.size() != bytes.size()) return std::nullopt;
  double number = 0;
  const char *end = bytes.constData() + bytes.size();
  // from_chars skips no leading blanks and takes no plus sign, so parse() removes both beforehand;
  // the check on the stop position refuses trailing text such as "12px".
  const auto [stop, error] = std::from_chars(bytes.constData(), end, number);
  if (error != std::errc() || stop != end) return std::nullopt;
  return number;
}

QString trimmedSpacesAndTabs(const QString &text) {
  qsizetype begin = 0, end = text.size();
  while (begin < end && (text[begin] == u' ' || text[begin] == u'\t')) ++begin;
  while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t')) --end;
  return text.mid(begin, end - begin);
}

}  // namespace

ParamFormat ParamFormat::grade(const QString &name, double min, double max) {
  ParamFormat format(Kind::Grade);
  format.name_ = name;
  format.min_ = min;
  format.max_ = max;
  return format;
}

ParamFormat::GradeRule ParamFormat::gradeRule() const {
  // The order decides: "hue" wins whatever its range, while a name ending in "Hue" also needs a
  // maximum above 1, so "shadowHue" over 0 to 1 falls through to Percent.
  if (name_ == u"hue" || (name_.endsWith(u"Hue") && max_ > 1)) return GradeRule::HueLike;
  if (name_ == u"monochrome") return GradeRule::Monochrome;
  if (max_ > 1) return GradeRule::Plain;
  return GradeRule::Percent;
}

QString ParamFormat::string(double value) const {
  switch (kind_) {
    case Kind::Integer: return QString::asprintf("%.0f", value);
    case Kind::Signed: return QString::asprintf("%+.2f", value);
    case Kind::Decimal: return QString::asprintf("%.2f", value);
    case Kind::Degrees: return QString::asprintf("%.1f°", value);
    case Kind::Kelvin: return QLocale().toString(roundedWhole(value)) + QStringLiteral(" K");
    case Kind::ExposureEV: {
      // Written as a negation so that a NaN lands here too, along with values whose logarithm is
      // not finite. Above -1, a value of 1 gives +1.0 EV and -0.5 gives −1.0 EV.
      if (!(value > -1)) return minusSign + QStringLiteral("∞ EV");
      const double ev = std::log2(value + 1);
      const QString sign = ev < 0 ? QString(minusSign) : ev > 0 ? QStringLiteral("+") : QString();
      return sign + QString::asprintf("%.1f", std::abs(ev)) + QStringLiteral(" EV");
    }
    case Kind::Grade:
      switch (gradeRule()) {
        case GradeRule::HueLike: return signedWhole(roundedWhole(value), min_) + u'°';
        case GradeRule::Monochrome:
          return value >= 0.995 ? QStringLiteral("On") : QString::number(roundedWhole(value * 100));
        case GradeRule::Plain: return QString::asprintf("%.1f", value);
        case GradeRule::Percent: return signedWhole(roundedWhole(value * 100), min_);
      }
  }
  return {};
}

std::optional<double> ParamFormat::parse(QStringView input) const {
  QString text = input.toString();
  text.replace(minusSign, u'-');
  text.remove(u'°');
  text.remove(QStringLiteral(" K"));
  text.remove(QStringLiteral(" EV"));
  if (kind_ == Kind::Kelvin) {
    // Kelvin texts group by the locale ("5.500 K", "5 500 K"); without its
    // separator they would read as another temperature or not at all.
    const QString separator = QLocale().groupSeparator();
    if (!separator.isEmpty()) text.remove(separator);
  }
  text.remove(u',');
  text.remove(u'+');
  text = trimmedSpacesAndTabs(text);

  // The infinity sign lies outside Latin-1, so readNumber would refuse it; it has to be matched
  // first.
  if (kind_ == Kind::ExposureEV && (text == u"-∞" || text.toLower() == u"-inf")) return -1.0;
  if (kind_ == Kind::Grade && gradeRule() == GradeRule::Monochrome && text.toLower() == u"on") return 1.0;

  const std::optional<double> number = readNumber(text);
  // Infinity passes this check and is left to the caller's range, as commit() does by clamping.
  if (!number || std::isnan(*number)) return std::nullopt;
  switch (kind_) {
    case Kind::ExposureEV: return std::exp2(*number) - 1;
    case Kind::Grade:
      switch (gradeRule()) {
        case GradeRule::HueLike:
        case GradeRule::Plain: return *number;
        case GradeRule::Monochrome:
        case GradeRule::Percent: return *number / 100;
      }
      break;
    default: break;
  }
  return *number;
}

}  // namespace vornel::kit
