#pragma once

#include <QColor>
#include <QFont>
#include <QGradientStops>
#include <QLinearGradient>
#include <QRectF>
#include <QStringView>

#include <optional>

namespace vornel::kit {

// A colour from a six-digit hexadecimal text; "#" at either end is ignored.
// Any other length gives the 0.3 grey, and reading stops at the first
// character that is not a hex digit, so a bad text never fails.
QColor hexColor(QStringView text);

// The one place every view takes its colours, fonts and metrics from. Colour,
// gradient and font tokens are made once, on first read; one dark palette,
// whatever the desktop's appearance.
struct Theme {
  Theme() = delete;

  // Surfaces.
  static const QColor &stage();
  static const QColor &canvas();
  static const QColor &instrumentBg();
  static const QColor &surfaceSunken();
  static const QColor &statusBar();
  static const QColor &leftRail();
  static const QColor &windowBg();
  static const QColor &topBar();
  static const QColor &surface();
  static const QColor &panel();
  static const QColor &surfaceRaised();
  static const QColor &surfaceActive();
  static const QColor &railActiveFill();
  static const QColor &track();

  // Text.
  static const QColor &textPrimary();
  static const QColor &textSecondary();
  static const QColor &textTertiary();
  static const QColor &textDisabled();
  static const QColor &textFaint();

  // Accent, status and cues.
  static const QColor &accent();
  static const QColor &accentHi();
  static const QColor &accentDeep();
  static const QColor &accentSoft();
  static const QColor &accentLine();
  static const QColor &danger();
  static const QColor &warn();
  static const QColor &success();
  static const QColor &stamp();
  static const QColor &wbPickCue();
  static const QColor &curveTargetCue();
  static const QColor &shadowCard();
  static const QColor &shadowFloat();

  // Slider track stops.
  static const QColor &trackCool();
  static const QColor &trackWarm();
  static const QColor &trackGreen();
  static const QColor &trackMagenta();
  static const QColor &trackGrey();
  static const QColor &trackRed();
  static const QColor &trackOrange();
  static const QColor &trackYellow();
  static const QColor &trackAqua();
  static const QColor &trackBlue();
  static const QColor &trackPurple();

  // Histogram.
  static const QColor &histR();
  static const QColor &histG();
  static const QColor &histB();
  static const QColor &histLuma();

  // The desktop's named colours, fixed to their dark-appearance values so the
  // palette never follows the system theme.
  static const QColor &systemOrange();
  static const QColor &systemTeal();
  static const QColor &systemBlue();
  static const QColor &systemPurple();
  static const QColor &systemGreen();
  static const QColor &systemRed();
  static const QColor &systemCyan();

  // The signature gradient, leading to trailing edge.
  static const QGradientStops &halation();

  // Fonts: fixed pixel sizes, so texts fit their frames at any screen density.
  static const QFont &badgeStar();
  static const QFont &nano();
  static const QFont &nanoMono();
  static const QFont &micro();
  static const QFont &microStrong();
  static const QFont &footnote();
  static const QFont &footnoteMedium();
  static const QFont &footnoteStrong();
  static const QFont &footnoteBold();
  static const QFont &footnoteMono();
  static const QFont &sectionCaps();
  static const QFont &caption();
  static const QFont &captionMedium();
  static const QFont &captionStrong();
  static const QFont &captionMono();
  static const QFont &body();
  static const QFont &bodyStrong();
  static const QFont &bodyMono();
  static const QFont &keyCap();
  static const QFont &label();
  static const QFont &labelStrong();
  static const QFont &title();
  static const QFont &prompt();
  static const QFont &iconRail();
  static const QFont &sheetTitle();
  static const QFont &titleLarge();
  static const QFont &iconEmptyMd();
  static const QFont &iconEmptyLg();

  // The display typeface at a pixel size; `weight` on its 100…900 axis. Looked
  // up on every call, so it finds the face once the shell has registered it;
  // without it, a medium serif.
  static QFont fraunces(double size, double weight = 420);

  // Metrics (pixels) and opacities.
  static constexpr double radiusSm = 5;
  static constexpr double radius = 6;
  static constexpr double panelRadius = 8;
  static constexpr double radiusLg = 12;
  static constexpr double padInner = 8;
  static constexpr double padCompact = 10;
  static constexpr double padContent = 12;
  static constexpr double padWindow = 16;
  static constexpr double hairlineOpacity = 0.08;
  static constexpr double scrimOpacity = 0.6;

  // The track gradient of a recipe parameter, or none for an ordinary track.
  static std::optional<QGradientStops> semanticTrack(QStringView parameterName);
  // The colour of the first band word ("Red" … "Magenta") in a name.
  static std::optional<QColor> semanticBandColor(QStringView parameterName);
  // A band's colour between its two neighbours on the colour wheel.
  static std::optional<QGradientStops> selectiveHueTrack(QStringView parameterName);
};

// The display font of `family` when the font database has it (the weight
// going to the nearest named weight), else a medium serif; `size` in pixels.
QFont displayFontOf(QStringView family, double size, double weight);

// `color` with its opacity multiplied by `opacity`, taken within 0…1.
QColor withOpacity(QColor color, double opacity);

// The colour `t` of the way from `from` to `to` (0…1), opacity included.
QColor mixColors(const QColor &from, const QColor &to, double t);

// Evenly spaced stops through `colors`, first to last.
QGradientStops evenStops(std::initializer_list<QColor> colors);

// A horizontal gradient across `rect` through `stops`, leading to trailing.
QLinearGradient horizontalGradient(const QGradientStops &stops, const QRectF &rect);

}  // namespace vornel::kit
