/*
 * Builds the colours, fonts and gradients that Theme serves. Hex texts pass through hexColor and,
 * for translucent tokens, withOpacity; makeFont sizes and weights the system fonts. Two macros
 * wrap these results in accessors that keep them in function-local statics, while display fonts
 * are looked up anew on each call. Slider tracks start from a parameter name: bandIndex finds a
 * colour word in it, the bands table supplies the colours and evenStops spaces them.
 */
#include "kit/views/theme.h"

#include "kit/gui/display_typeface.h"

#include <QFontDatabase>

#include <algorithm>
#include <array>
#include <cmath>

namespace vornel::kit {

namespace {

// Gives 0 to 15, or -1 for any other character, which tells hexColor to stop; 'b' gives 98 - 97 +
// 10 = 11.
int hexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

QColor hexColor(QStringView text) {
  while (text.startsWith(u'#')) text = text.mid(1);
  while (text.endsWith(u'#')) text.chop(1);
  // Read hex digits from the start, as a scanner would, and stop at the first
  // other character.
  quint64 value = 0;
  for (const QChar c : text) {
    const int digit = hexDigit(c.unicode());
    if (digit < 0) break;
    // Each digit moves the earlier ones up four bits: "1f" gives 1 * 16 + 15 = 31. A very long
    // text wraps around in the unsigned value, but the length check below discards that result.
    value = value * 16 + quint64(digit);
  }
  // The length counts all remaining characters, not just the digits read: "12zz34" passes with the
  // value 0x12 and gives red 0, green 0, blue 18.
  if (text.size() != 6) return QColor::fromRgbF(0.3f, 0.3f, 0.3f);
  return QColor(int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff));
}

QColor withOpacity(QColor color, double opacity) {
  // Spring motions overshoot their target on the way; an opacity stops at 1.
  color.setAlphaF(float(color.alphaF() * std::clamp(opacity, 0.0, 1.0)));
  return color;
}

// Blends the four channels separately, without premultiplying by alpha. t is not clamped here, so
// it must arrive within 0…1; alpha 0.2 to 0.6 at t 0.5 gives 0.4.
QColor mixColors(const QColor &from, const QColor &to, double t) {
  const auto lerp = [t](float a, float b) { return float(a + (b - a) * t); };
  return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                          lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

QGradientStops evenStops(std::initializer_list<QColor> colors) {
  QGradientStops stops;
  const qsizetype last = qsizetype(colors.size()) - 1;
  qsizetype index = 0;
  for (const QColor &color : colors) {
    // Five colours land at 0, 0.25, 0.5, 0.75 and 1. A single colour makes last zero and is put at
    // 0 to avoid dividing by it; an empty list gives no stops.
    stops.append({last > 0 ? double(index) / double(last) : 0.0, color});
    ++index;
  }
  return stops;
}

QLinearGradient horizontalGradient(const QGradientStops &stops, const QRectF &rect) {
  // Both ends share one y, so the colour changes only along x.
  QLinearGradient gradient(rect.left(), rect.center().y(), rect.right(), rect.center().y());
  gradient.setStops(stops);
  return gradient;
}

namespace {

enum class Design { Default, Monospaced };

// An absent weight sets Normal outright instead of keeping whatever weight the system font came
// with. The pixel size replaces the system font's own size.
QFont makeFont(int pixelSize, std::optional<QFont::Weight> weight, Design design) {
  QFont font = design == Design::Monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                                            : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPixelSize(pixelSize);
  font.setWeight(weight.value_or(QFont::Normal));
  return font;
}

// The nearest of the nine named weights to a point on the 100…900 axis.
QFont::Weight nearestWeight(double axisWeight) {
  static constexpr std::array<QFont::Weight, 9> weights{QFont::Thin,   QFont::ExtraLight, QFont::Light,
                                                        QFont::Normal, QFont::Medium,     QFont::DemiBold,
                                                        QFont::Bold,   QFont::ExtraBold,  QFont::Black};
  QFont::Weight best = weights.front();
  for (const QFont::Weight weight : weights) {
    // The strict comparison keeps the earlier weight on a tie, so 450 goes to Normal, not Medium.
    // Points beyond the axis end at Thin or Black.
    if (std::abs(double(weight) - axisWeight) < std::abs(double(best) - axisWeight)) best = weight;
  }
  return best;
}

}  // namespace

// The static is filled on the first call, not at program start, so a token may use one defined
// further down, as wbPickCue does with systemCyan. Tokens must not refer to each other in a
// circle.
#define VORNEL_COLOUR(name, expression)      \
  const QColor &Theme::name() {              \
    static const QColor colour = expression; \
    return colour;                           \
  }

// A token defined by another token copies its value: changing the hex text of stage changes canvas
// too, and surfaceSunken carries statusBar and leftRail with it.
VORNEL_COLOUR(stage, hexColor(u"0e0e0e"))
VORNEL_COLOUR(canvas, stage())
VORNEL_COLOUR(instrumentBg, hexColor(u"101010"))
VORNEL_COLOUR(surfaceSunken, hexColor(u"161616"))
VORNEL_COLOUR(statusBar, surfaceSunken())
VORNEL_COLOUR(leftRail, surfaceSunken())
VORNEL_COLOUR(windowBg, hexColor(u"1f1f1f"))
VORNEL_COLOUR(topBar, hexColor(u"262626"))
VORNEL_COLOUR(surface, hexColor(u"2d2d2d"))
VORNEL_COLOUR(panel, surface())
VORNEL_COLOUR(surfaceRaised, hexColor(u"343434"))
VORNEL_COLOUR(surfaceActive, hexColor(u"3f3f3f"))
VORNEL_COLOUR(railActiveFill, surfaceActive())
VORNEL_COLOUR(track, hexColor(u"474747"))

VORNEL_COLOUR(textPrimary, hexColor(u"ededed"))
VORNEL_COLOUR(textSecondary, hexColor(u"b4b4b4"))
VORNEL_COLOUR(textTertiary, hexColor(u"808080"))
VORNEL_COLOUR(textDisabled, hexColor(u"565656"))
VORNEL_COLOUR(textFaint, hexColor(u"3a3a3a"))

VORNEL_COLOUR(accent, hexColor(u"3b82f6"))
VORNEL_COLOUR(accentHi, hexColor(u"5b9bff"))
VORNEL_COLOUR(accentDeep, hexColor(u"2f6fd6"))
VORNEL_COLOUR(accentSoft, withOpacity(hexColor(u"3b82f6"), 0.15))
VORNEL_COLOUR(accentLine, withOpacity(hexColor(u"3b82f6"), 0.42))
VORNEL_COLOUR(danger, hexColor(u"f08a6a"))
VORNEL_COLOUR(warn, hexColor(u"ffd166"))
VORNEL_COLOUR(success, hexColor(u"4fbf74"))
VORNEL_COLOUR(stamp, hexColor(u"ff7a1a"))
VORNEL_COLOUR(wbPickCue, withOpacity(systemCyan(), 0.7))
VORNEL_COLOUR(curveTargetCue, withOpacity(systemOrange(), 0.75))
VORNEL_COLOUR(shadowCard, withOpacity(Qt::black, 0.35))
VORNEL_COLOUR(shadowFloat, withOpacity(Qt::black, 0.55))

VORNEL_COLOUR(trackCool, hexColor(u"4f9fff"))
VORNEL_COLOUR(trackWarm, hexColor(u"ffb84d"))
VORNEL_COLOUR(trackGreen, hexColor(u"4cbf66"))
VORNEL_COLOUR(trackMagenta, hexColor(u"e81f8f"))
VORNEL_COLOUR(trackGrey, hexColor(u"777777"))
VORNEL_COLOUR(trackRed, hexColor(u"ef4444"))
VORNEL_COLOUR(trackOrange, hexColor(u"f97316"))
VORNEL_COLOUR(trackYellow, hexColor(u"eab308"))
VORNEL_COLOUR(trackAqua, hexColor(u"22d3ee"))
VORNEL_COLOUR(trackBlue, hexColor(u"3b82f6"))
VORNEL_COLOUR(trackPurple, hexColor(u"a855f7"))

VORNEL_COLOUR(histR, hexColor(u"e5534b"))
VORNEL_COLOUR(histG, hexColor(u"57c877"))
VORNEL_COLOUR(histB, hexColor(u"5b9bff"))
VORNEL_COLOUR(histLuma, hexColor(u"cccccc"))

VORNEL_COLOUR(systemOrange, hexColor(u"ff9f0a"))
VORNEL_COLOUR(systemTeal, hexColor(u"40c8e0"))
VORNEL_COLOUR(systemBlue, hexColor(u"0a84ff"))
VORNEL_COLOUR(systemPurple, hexColor(u"bf5af2"))
VORNEL_COLOUR(systemGreen, hexColor(u"30d158"))
VORNEL_COLOUR(systemRed, hexColor(u"ff453a"))
VORNEL_COLOUR(systemCyan, hexColor(u"64d2ff"))

#undef VORNEL_COLOUR

const QGradientStops &Theme::halation() {
  static const QGradientStops stops = evenStops(
      {hexColor(u"f4eecf"), hexColor(u"f7c37b"), hexColor(u"f08e7d"), hexColor(u"6e77c7"), hexColor(u"83c8c4")});
  return stops;
}

// makeFont asks QFontDatabase, which needs a running QGuiApplication. Filling the static on first
// call keeps that query out of static initialisation, so no font token may be read before the
// application object exists.
#define VORNEL_FONT(name, size, weight, design)               \
  const QFont &Theme::name() {                                \
    static const QFont font = makeFont(size, weight, design); \
    return font;                                              \
  }

constexpr std::optional<QFont::Weight> regular{};

VORNEL_FONT(badgeStar, 7, QFont::DemiBold, Design::Default)
VORNEL_FONT(nano, 8, QFont::DemiBold, Design::Default)
VORNEL_FONT(nanoMono, 8, regular, Design::Monospaced)
VORNEL_FONT(micro, 9, QFont::Medium, Design::Default)
VORNEL_FONT(microStrong, 9, QFont::DemiBold, Design::Default)
VORNEL_FONT(footnote, 10, regular, Design::Default)
VORNEL_FONT(footnoteMedium, 10, QFont::Medium, Design::Default)
VORNEL_FONT(footnoteStrong, 10, QFont::DemiBold, Design::Default)
VORNEL_FONT(footnoteBold, 10, QFont::Bold, Design::Default)
VORNEL_FONT(footnoteMono, 10, regular, Design::Monospaced)
VORNEL_FONT(sectionCaps, 11, QFont::DemiBold, Design::Default)
VORNEL_FONT(caption, 11, regular, Design::Default)
VORNEL_FONT(captionMedium, 11, QFont::Medium, Design::Default)
VORNEL_FONT(captionStrong, 11, QFont::DemiBold, Design::Default)
VORNEL_FONT(captionMono, 11, regular, Design::Monospaced)
VORNEL_FONT(body, 12, regular, Design::Default)
VORNEL_FONT(bodyStrong, 12, QFont::DemiBold, Design::Default)
VORNEL_FONT(bodyMono, 12, regular, Design::Monospaced)
VORNEL_FONT(keyCap, 12, QFont::Medium, Design::Monospaced)
VORNEL_FONT(label, 13, QFont::Medium, Design::Default)
VORNEL_FONT(labelStrong, 13, QFont::DemiBold, Design::Default)
VORNEL_FONT(title, 14, QFont::Medium, Design::Default)
VORNEL_FONT(prompt, 15, regular, Design::Default)
VORNEL_FONT(iconRail, 15, regular, Design::Default)
VORNEL_FONT(sheetTitle, 15, QFont::DemiBold, Design::Default)
VORNEL_FONT(titleLarge, 20, QFont::DemiBold, Design::Default)
VORNEL_FONT(iconEmptyMd, 40, regular, Design::Default)
VORNEL_FONT(iconEmptyLg, 52, regular, Design::Default)

#undef VORNEL_FONT

QFont displayFontOf(QStringView family, double size, double weight) {
  // QFont rejects pixel sizes of zero or less, so the rounded size is held at 1 or more: 17.6
  // gives 18, while 0.2 rounds to 0 and becomes 1.
  const int pixelSize = std::max(1, int(std::lround(size)));
  // A QFont made with an unknown family silently gets a substitute, so the family is looked up
  // first to make the serif fallback a deliberate choice.
  if (QFontDatabase::families().contains(family.toString())) {
    // Variation axes cannot be set here: the weight goes to the nearest named
    // weight and the optical size is left to the face.
    QFont font(family.toString());
    font.setPixelSize(pixelSize);
    font.setWeight(nearestWeight(weight));
    return font;
  }
  // The requested weight is not used on this path. The style hint steers font matching where no
  // family called "serif" is found.
  QFont fallback;
  fallback.setFamilies({QStringLiteral("serif")});
  fallback.setStyleHint(QFont::Serif);
  fallback.setPixelSize(pixelSize);
  fallback.setWeight(QFont::Medium);
  return fallback;
}

// Returned by value and not kept in a static, because a fallback cached before the face is
// registered would stay in use afterwards.
QFont Theme::fraunces(double size, double weight) { return displayFontOf(kit::displayTypefaceFamily, size, weight); }

namespace {

// Holds the accessor rather than the colour, so building the table creates no colours.
struct Band {
  const char16_t *word;
  const QColor &(*color)();
};

// The order carries meaning: selectiveHueTrack takes the entries on either side as neighbours,
// with Magenta and Red adjoining across the ends. Inserting or moving a band changes those
// gradients.
const std::array<Band, 8> &bands() {
  static const std::array<Band, 8> list{{{u"Red", &Theme::trackRed},
                                         {u"Orange", &Theme::trackOrange},
                                         {u"Yellow", &Theme::trackYellow},
                                         {u"Green", &Theme::trackGreen},
                                         {u"Aqua", &Theme::trackAqua},
                                         {u"Blue", &Theme::trackBlue},
                                         {u"Purple", &Theme::trackPurple},
                                         {u"Magenta", &Theme::trackMagenta}}};
  return list;
}

// The index of the first band word (in band order) found anywhere in the name.
std::optional<size_t> bandIndex(QStringView name) {
  // The match is case-sensitive: "hslAquaHue" gives 4, while "hslaquaHue" gives nothing.
  for (size_t i = 0; i < bands().size(); ++i) {
    if (name.contains(QStringView(bands()[i].word))) return i;
  }
  return std::nullopt;
}

}  // namespace

std::optional<QColor> Theme::semanticBandColor(QStringView parameterName) {
  const auto index = bandIndex(parameterName);
  if (!index) return std::nullopt;
  return bands()[*index].color();
}

std::optional<QGradientStops> Theme::selectiveHueTrack(QStringView parameterName) {
  const auto index = bandIndex(parameterName);
  if (!index) return std::nullopt;
  const size_t count = bands().size();
  // Adding count before subtracting 1 keeps the unsigned index from wrapping below zero. Red (0)
  // takes (0 + 8 - 1) % 8 = 7, Magenta, on its left; Magenta (7) takes (7 + 1) % 8 = 0, Red, on
  // its right.
  return evenStops(
      {bands()[(*index + count - 1) % count].color(), bands()[*index].color(), bands()[(*index + 1) % count].color()});
}

std::optional<QGradientStops> Theme::semanticTrack(QStringView name) {
  if (name == u"temperature") return evenStops({trackCool(), trackWarm()});
  if (name == u"tint") return evenStops({trackGreen(), trackMagenta()});
  if (name == u"exposure") return evenStops({Qt::black, Qt::white});
  if (name == u"highlights" || name == u"whites") return evenStops({trackGrey(), Qt::white});
  if (name == u"shadows" || name == u"blacks") return evenStops({Qt::black, trackGrey()});
  // Has to come before the general Hue case, which these names also match. "hslOrangeHue" gives
  // red, orange and yellow at 0, 0.5 and 1; an hsl name without a band word falls through to the
  // full wheel.
  if (name.startsWith(u"hsl") && name.endsWith(u"Hue")) {
    if (auto track = selectiveHueTrack(name)) return track;
  }
  if (name.endsWith(u"Hue")) {
    // Red stands at both ends so the wheel closes; the nine stops lie 1/8 apart.
    return evenStops({trackRed(), trackOrange(), trackYellow(), trackGreen(), trackAqua(), trackBlue(), trackPurple(),
                      trackMagenta(), trackRed()});
  }
  // "hslBlueSat" runs from grey to blue. Without a band word the name falls through to no track.
  if (name.endsWith(u"Sat")) {
    if (auto band = semanticBandColor(name)) return evenStops({trackGrey(), *band});
  }
  if (name.endsWith(u"Lum")) {
    // The band's pure colour sits at 0.5, with black and white at the ends.
    if (auto band = semanticBandColor(name)) return evenStops({Qt::black, *band, Qt::white});
  }
  return std::nullopt;
}

}  // namespace vornel::kit
