/*
 * Sets up what widget tests share and gives them tools to draw a widget and compare colours. The
 * first call to ensureWidgetApplication() creates the application and the settings store;
 * setAccessibility() writes to that store, so it must come after.
 */
#include "widget_test_env.h"

#include "basics/app_defaults.h"
#include "support/test_paths.h"

#include <QApplication>
#include <QWidget>

#include <cstdlib>
#include <memory>

namespace vornel::test {

void ensureWidgetApplication() {
  if (!QApplication::instance()) {
    // Must precede the QApplication, which picks its platform plugin while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these must
    // outlive this call.
    static int argc = 1;
    static char name[] = "vornel-kit-view-tests";
    static char *argv[] = {name, nullptr};
    // Kept for the whole process: destroying it among the static destructors
    // would race Qt's own globals.
    static QApplication *application = new QApplication(argc, argv);
    (void)application;
    const auto settingsFile = scratch_dir("app-settings") / "settings.json";
    shell::AppDefaults::setStore(std::make_unique<shell::AppDefaults>(QString::fromStdString(settingsFile.string())));
  }
  // Outside the branch on purpose: every call resets the switches, whatever the previous test
  // left.
  setAccessibility(false, false, false);
}

void setAccessibility(bool reduceMotion, bool reduceTransparency, bool increaseContrast) {
  shell::AppDefaults &store = shell::AppDefaults::store();
  store.setValue(shell::AppStorageKeys::reduceMotion, reduceMotion);
  store.setValue(shell::AppStorageKeys::reduceTransparency, reduceTransparency);
  store.setValue(shell::AppStorageKeys::increaseContrast, increaseContrast);
}

// DrawChildren without DrawWindowBackground leaves the image's own pixels visible where the widget
// paints nothing.
void renderOnto(QWidget &widget, QImage &image) { widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren); }

QImage grabbed(QWidget &widget) {
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  renderOnto(widget, image);
  return image.convertToFormat(QImage::Format_ARGB32);
}

bool near(QColor actual, QColor expected, int tolerance) {
  return std::abs(actual.red() - expected.red()) <= tolerance &&
         std::abs(actual.green() - expected.green()) <= tolerance &&
         std::abs(actual.blue() - expected.blue()) <= tolerance &&
         std::abs(actual.alpha() - expected.alpha()) <= tolerance;
}

// The alpha of `bottom` is not read. White at alpha 0.25 over black gives 1 * 0.25 + 0 * 0.75 =
// 0.25 in each channel, opaque.
QColor over(const QColor &top, const QColor &bottom) {
  const double a = top.alphaF();
  return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                          float(top.greenF() * a + bottom.greenF() * (1 - a)),
                          float(top.blueF() * a + bottom.blueF() * (1 - a)), 1.0f);
}

}  // namespace vornel::test
