/*
 * Turns a symbol name into an icon drawn from an embedded SVG in a single colour. symbolIcon looks
 * the name up in a table parsed once from an embedded text file, then hands the path and tint to
 * an icon engine that renders at whatever size is asked for. Rendered pixmaps are kept in
 * QPixmapCache, so engines with the same path and tint share them.
 */
#include "kit/gui/symbol_icon.h"

#include "kit/gui/kit_resources.h"

#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QLoggingCategory>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <memory>

namespace vornel::kit {
namespace {

Q_LOGGING_CATEGORY(iconLog, "icons")

struct SymbolTable {
  // Names keep the order of the file; the hash serves lookups.
  QStringList names;
  QHash<QString, QString> paths;
};

// Reads the table that the build embedded beside the SVGs.
const SymbolTable &symbolTable() {
  static const SymbolTable table = [] {
    initKitResources();
    SymbolTable result;
    QFile file(QStringLiteral(":/vornel/icons/symbol_icons.txt"));
    // The empty table is then kept for good, and each lookup finds no path.
    if (!file.open(QIODevice::ReadOnly)) return result;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
      const QString trimmed = line.trimmed();
      if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'))) continue;
      const QStringList fields = trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
      // A usable line is a symbol name and a file name separated by spaces; others are skipped.
      if (fields.size() != 2) continue;
      result.names.append(fields[0]);
      result.paths.insert(fields[0], QStringLiteral(":/vornel/icons/") + fields[1]);
    }
    return result;
  }();
  return table;
}

// Draws the SVG's shape in one colour; the disabled look halves its opacity.
class TintedSvgEngine : public QIconEngine {
 public:
  TintedSvgEngine(QString path, QColor tint) : path_(std::move(path)), tint_(tint) {}

  void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override {
    // On a screen with ratio 2, a 16x16 rect gets a 32x32 pixmap, which the ratio set on it brings
    // back to 16x16 when drawn.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QPixmap image = pixmap(rect.size() * ratio, mode, state);
    image.setDevicePixelRatio(ratio);
    painter->drawPixmap(rect, image);
  }

  QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override {
    // Holds what changes the picture: path, tint with alpha, size and mode. The on/off state is
    // left out because both look the same.
    const QString key = QStringLiteral("vornel-symbol:%1:%2:%3x%4:%5")
                            .arg(path_, tint_.name(QColor::HexArgb))
                            .arg(size.width())
                            .arg(size.height())
                            .arg(int(mode));
    QPixmap image;
    if (QPixmapCache::find(key, &image)) return image;
    image = QPixmap(size);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QSvgRenderer renderer(path_);
    const QSizeF natural = renderer.defaultSize().isEmpty() ? QSizeF(size) : QSizeF(renderer.defaultSize());
    // Fitted whole and centred: a 24x12 shape in a 32x32 pixmap becomes 32x16, with 8 pixels free
    // above and below.
    QSizeF fitted = natural.scaled(QSizeF(size), Qt::KeepAspectRatio);
    const QRectF target((size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2, fitted.width(),
                        fitted.height());
    renderer.render(&painter, target);
    // SourceIn keeps the alpha already drawn and replaces the colour, so the SVG's own colours do
    // not show.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    QColor colour = tint_;
    if (mode == QIcon::Disabled) colour.setAlphaF(colour.alphaF() * 0.5f);
    painter.fillRect(image.rect(), colour);
    painter.end();
    QPixmapCache::insert(key, image);
    return image;
  }

  QIconEngine *clone() const override { return new TintedSvgEngine(path_, tint_); }

 private:
  QString path_;
  QColor tint_;
};

}  // namespace

// An unknown name gives a null icon and a logged warning.
QIcon symbolIcon(const QString &name, const QColor &tint) {
  const QString path = symbolSvgPath(name);
  if (path.isEmpty()) {
    qCWarning(iconLog) << "no icon for symbol" << name;
    return {};
  }
  return QIcon(new TintedSvgEngine(path, tint));
}

QStringList symbolNames() { return symbolTable().names; }

QString symbolSvgPath(const QString &name) { return symbolTable().paths.value(name); }

}  // namespace vornel::kit
