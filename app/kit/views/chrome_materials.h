#pragma once

#include "kit/chrome_material_policy.h"
#include "kit/views/theme.h"

#include <QRectF>

class QGraphicsDropShadowEffect;
class QPainter;
class QWidget;

namespace vornel::kit {

// The one place that decides how chrome backgrounds look. Each surface kind
// has one painting function, so no widget picks a fill itself. The
// platform's translucent materials are painted as Theme.surfaceSunken at
// 0.78; Reduce Transparency and Increase Contrast (read at each call) switch
// to opaque fills, and Increase Contrast alone raises borders and hairlines.

// Window chrome: the library toolbar, the selection bar, the second display.
void paintChromeMaterial(QPainter &painter, const QRectF &rect, ChromeSurfaceRole role = ChromeSurfaceRole::Persistent,
                         double cornerRadius = 0);
// Floating HUDs and pills (action HUD, toasts, readouts …).
void paintHudMaterial(QPainter &painter, const QRectF &rect, double radius = Theme::radiusSm);
// The floating inspector panel; the same drawing with a larger default radius.
void paintFloatingChrome(QPainter &painter, const QRectF &rect, double radius = Theme::radiusLg);
// The shelf behind the filmstrip and the bench.
void paintInstrumentShelf(QPainter &painter, const QRectF &rect);
// The Develop tool rail.
void paintRailFoundation(QPainter &painter, const QRectF &rect);
// The docked inspector column.
void paintDockedInspectorChrome(QPainter &painter, const QRectF &rect);
// Behind an inspector section header; stops 14 px short of either side. It
// is light: a header pinned over scrolling rows keeps them from drawing under
// it, so that only the panel's own background lies beneath the scrim.
void paintSectionHeaderScrim(QPainter &painter, const QRectF &rect);
// Histogram and waveform plots, whatever the settings.
void paintInstrumentPlotBackground(QPainter &painter, const QRectF &rect);

// A plain translucent background, for views that want one.
enum class VisualEffectMaterial { Sidebar, HudWindow };
enum class VisualEffectBlending { BehindWindow, WithinWindow };
struct VisualEffectBackground {
  VisualEffectMaterial material = VisualEffectMaterial::Sidebar;
  VisualEffectBlending blendingMode = VisualEffectBlending::BehindWindow;
  bool isEmphasized = false;
};
void paintVisualEffectBackground(QPainter &painter, const QRectF &rect, const VisualEffectBackground &background = {});

// The two shadow tokens, as the widget's graphics effect.
void applyCardShadow(QWidget *widget);
void applyFloatShadow(QWidget *widget);
// The float shadow token as an effect of nobody's yet; the caller owns it.
QGraphicsDropShadowEffect *floatShadowEffect();

// A 1 px line drawn inside `rect`'s rounded outline.
void strokeInsideBorder(QPainter &painter, const QRectF &rect, double radius, const QColor &color);

}  // namespace vornel::kit
