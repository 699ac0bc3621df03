/*
 * Lays items out on one line and drops the tail that does not fit. fitting() picks the leading
 * run, and both sizeThatFits() and setGeometry() rely on it, so the reported size and the
 * placement agree.
 */
#include "kit/views/fitting_row.h"

#include <cmath>
#include <limits>

namespace vornel::kit {

FittingRow::FittingRow(QWidget *parent, double spacing) : ItemListLayout(parent), spacing_(spacing) {}

QList<QSize> FittingRow::fitting(double width) const {
  QList<QSize> fits;
  double total = 0;
  for (const QLayoutItem *item : items()) {
    const QSize ideal = item->sizeHint();
    // The gap counts from the second item on: widths 40 and 50 with spacing 6 need 96, so a width
    // of 95 keeps only the first. A NaN width keeps none.
    total += ideal.width() + (fits.isEmpty() ? 0 : spacing_);
    if (std::isnan(width) || total > width) break;
    fits.append(ideal);
  }
  return fits;
}

QSize FittingRow::sizeThatFits(double width) const {
  const QList<QSize> fits = fitting(width);
  double total = 0;
  for (const QSize &size : fits) total += size.width();
  if (!fits.isEmpty()) total += spacing_ * double(fits.size() - 1);
  int height = 0;
  // Left-out items count too, so the height stays the same as the width changes.
  for (const QLayoutItem *item : items()) height = std::max(height, item->sizeHint().height());
  return QSize(int(std::ceil(total)), height);
}

QSize FittingRow::sizeHint() const { return sizeThatFits(std::numeric_limits<double>::infinity()); }

QSize FittingRow::minimumSize() const { return QSize(0, sizeHint().height()); }

void FittingRow::setGeometry(const QRect &rect) {
  QLayout::setGeometry(rect);
  const QList<QSize> fits = fitting(rect.width());
  double x = rect.left();
  const double midY = rect.top() + rect.height() / 2.0;
  for (qsizetype i = 0; i < items().size(); ++i) {
    if (i < fits.size()) {
      const QSize size = fits[i];
      items()[i]->setGeometry(
          QRect(int(std::lround(x)), int(std::lround(midY - size.height() / 2.0)), size.width(), size.height()));
      x += size.width() + spacing_;
    } else {
      // Left-out items are not hidden but get an empty rectangle just past the right edge, since
      // right() is the last pixel inside.
      items()[i]->setGeometry(QRect(rect.right() + 1, int(std::lround(midY)), 0, 0));
    }
  }
}

}  // namespace vornel::kit
