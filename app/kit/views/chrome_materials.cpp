/*
 * Paints the backgrounds, borders and shadows of the window chrome. Most painters first ask
 * currentPolicy whether a translucent material may be used for their role, and fall back to a more
 * solid fill, partly with a stronger line, when it may not. The settings are read during painting
 * and not kept here, so a change takes effect at the next repaint; causing that repaint is up to
 * the caller. The shadow functions instead attach or create Qt graphics effects.
 */
#include "kit/views/chrome_materials.h"

#include "kit/views/accessibility_settings.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace vornel::kit {

namespace {

constexpr double materialOpacity = 0.78;
constexpr double increasedContrastLine = 0.45;
constexpr double floatingBorderOpacity = 0.12;
constexpr double sectionScrimInset = 14;
constexpr double sectionScrimMaterialOpacity = 0.18;

// Combines the role with the current accessibility settings; the callers leave the decision to
// usesMaterial().
ChromeMaterialPolicy currentPolicy(ChromeSurfaceRole role) {
  const AccessibilitySettings settings = accessibilitySettings();
  return {role, settings.reduceTransparency, settings.increaseContrast};
}

QPainterPath roundedPath(const QRectF &rect, double radius) {
  QPainterPath path;
  if (radius > 0)
    path.addRoundedRect(rect, radius, radius);
  else
    path.addRect(rect);
  return path;
}

// Save and restore keep the antialiasing hint from leaking into the caller's later drawing.
void fill(QPainter &painter, const QRectF &rect, double radius, const QColor &color) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(roundedPath(rect, radius), color);
  painter.restore();
}

// The material is a translucent fill without blur, so the result depends on what was painted
// beneath it before.
void material(QPainter &painter, const QRectF &rect, double radius) {
  fill(painter, rect, radius, withOpacity(Theme::surfaceSunken(), materialOpacity));
}

void hairline(QPainter &painter, const QRectF &line, double opacity) {
  painter.fillRect(line, withOpacity(Qt::white, opacity));
}

// Shared by the rail and the docked inspector, which differ in one case: with the material in use,
// just the inspector has a line at its left edge. With the solid fill both have it, as nothing
// else would set them apart.
void paintRailLike(QPainter &painter, const QRectF &rect, bool hairlineInMaterialMode) {
  const ChromeMaterialPolicy policy = currentPolicy(ChromeSurfaceRole::Persistent);
  if (policy.usesMaterial())
    material(painter, rect, 0);
  else
    painter.fillRect(rect, Theme::surfaceSunken());
  if (!policy.usesMaterial() || hairlineInMaterialMode) {
    hairline(painter, QRectF(rect.left(), rect.top(), 1, rect.height()),
             policy.increaseContrast ? increasedContrastLine : Theme::hairlineOpacity);
  }
}

// The effect has no parent, so the receiver has to take ownership, as QWidget::setGraphicsEffect
// does.
QGraphicsDropShadowEffect *shadowEffect(const QColor &color, double blur, double offsetY) {
  auto *effect = new QGraphicsDropShadowEffect;
  effect->setColor(color);
  effect->setBlurRadius(blur);
  effect->setOffset(0, offsetY);
  return effect;
}

}  // namespace

void strokeInsideBorder(QPainter &painter, const QRectF &rect, double radius, const QColor &color) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(color, 1);
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // Moving the path in by half the pen width puts the stroke's outer edge on the rectangle. The
  // radius shrinks with it to keep the corners concentric, 6 becoming 5.5, and is held at 0 for
  // square corners.
  painter.drawPath(roundedPath(rect.adjusted(0.5, 0.5, -0.5, -0.5), std::max(0.0, radius - 0.5)));
  painter.restore();
}

void paintChromeMaterial(QPainter &painter, const QRectF &rect, ChromeSurfaceRole role, double cornerRadius) {
  const ChromeMaterialPolicy policy = currentPolicy(role);
  if (policy.usesMaterial()) material(painter, rect, cornerRadius);
  // The scrim goes over the material when there is one; otherwise it is the whole background, at
  // the opacity the policy gives.
  fill(painter, rect, cornerRadius, withOpacity(Theme::surfaceSunken(), policy.scrimOpacity()));
  if (role == ChromeSurfaceRole::Hud) {
    strokeInsideBorder(painter, rect, cornerRadius, withOpacity(Qt::white, policy.borderOpacity()));
  }
}

// Has a border in the solid case alone, whereas paintChromeMaterial strokes one for the Hud role
// in both.
void paintHudMaterial(QPainter &painter, const QRectF &rect, double radius) {
  const ChromeMaterialPolicy policy = currentPolicy(ChromeSurfaceRole::Hud);
  if (policy.usesMaterial()) {
    material(painter, rect, radius);
    return;
  }
  fill(painter, rect, radius, Theme::surfaceSunken());
  strokeInsideBorder(painter, rect, radius,
                     withOpacity(Qt::white, policy.increaseContrast ? increasedContrastLine : floatingBorderOpacity));
}

void paintFloatingChrome(QPainter &painter, const QRectF &rect, double radius) {
  paintHudMaterial(painter, rect, radius);
}

void paintInstrumentShelf(QPainter &painter, const QRectF &rect) {
  if (currentPolicy(ChromeSurfaceRole::Persistent).usesMaterial())
    material(painter, rect, 0);
  else
    painter.fillRect(rect, Theme::surfaceSunken());
  // Drawn after the fill, which would otherwise cover it, and along the top edge in both modes.
  hairline(painter, QRectF(rect.left(), rect.top(), rect.width(), 1), Theme::hairlineOpacity);
}

void paintRailFoundation(QPainter &painter, const QRectF &rect) { paintRailLike(painter, rect, false); }

void paintDockedInspectorChrome(QPainter &painter, const QRectF &rect) { paintRailLike(painter, rect, true); }

void paintSectionHeaderScrim(QPainter &painter, const QRectF &rect) {
  const QRectF inset = rect.adjusted(sectionScrimInset, 0, -sectionScrimInset, 0);
  // The inset takes 14 px from each side, so a header 28 px wide or less gets no scrim.
  if (inset.width() <= 0) return;
  if (currentPolicy(ChromeSurfaceRole::Persistent).usesMaterial())
    painter.fillRect(inset, withOpacity(Theme::surfaceSunken(), sectionScrimMaterialOpacity));
  else
    painter.fillRect(inset, Theme::surface());
}

void paintInstrumentPlotBackground(QPainter &painter, const QRectF &rect) {
  painter.fillRect(rect, Theme::instrumentBg());
}

// Uses the material directly, without asking the policy, so the accessibility settings don't
// change this background.
void paintVisualEffectBackground(QPainter &painter, const QRectF &rect, const VisualEffectBackground &) {
  material(painter, rect, 0);
}

// The widget takes ownership of the effect. It holds one at a time, so this deletes a float shadow
// or other effect set earlier.
void applyCardShadow(QWidget *widget) { widget->setGraphicsEffect(shadowEffect(Theme::shadowCard(), 3, 1)); }

QGraphicsDropShadowEffect *floatShadowEffect() { return shadowEffect(Theme::shadowFloat(), 18, 10); }

void applyFloatShadow(QWidget *widget) { widget->setGraphicsEffect(floatShadowEffect()); }

}  // namespace vornel::kit
