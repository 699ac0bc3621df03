/*
 * Lays out a row whose first item sits at the leading edge while the remaining items are packed
 * against the trailing edge. parts() reduces the items to two sizes, and sizeHint(), minimumSize()
 * and arrange() work from those. arrange() serves both as the measuring pass for heightForWidth()
 * and as the placing pass for setGeometry(), so the promised height and the real positions come
 * from one calculation.
 */
#include "develop/views/curve_header_layout.h"

#include <algorithm>

namespace vornel::develop {

CurveHeaderLayout::CurveHeaderLayout(int spacing) : gap_(spacing) {}

CurveHeaderLayout::Parts CurveHeaderLayout::parts() const {
  Parts parts;
  for (qsizetype i = 0; i < items().size(); ++i) {
    if (items()[i]->isEmpty()) continue;
    const QSize size = items()[i]->sizeHint();
    if (i == 0) {
      parts.leading = size;
      continue;
    }
    // The gap is added only once an earlier trailing item has given width, so widths 40 and 50
    // with a gap of 8 make 98, not 106.
    parts.trailing.rwidth() += (parts.trailing.width() > 0 ? gap_ : 0) + size.width();
    parts.trailing.rheight() = std::max(parts.trailing.height(), size.height());
  }
  return parts;
}

int CurveHeaderLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize CurveHeaderLayout::sizeHint() const {
  const Parts sizes = parts();
  const int between = sizes.leading.width() > 0 && sizes.trailing.width() > 0 ? gap_ : 0;
  return QSize(sizes.leading.width() + between + sizes.trailing.width(),
               std::max(sizes.leading.height(), sizes.trailing.height()))
      .grownBy(contentsMargins());
}

QSize CurveHeaderLayout::minimumSize() const {
  const Parts sizes = parts();
  return QSize(std::max(sizes.leading.width(), sizes.trailing.width()),
               std::max(sizes.leading.height(), sizes.trailing.height()))
      .grownBy(contentsMargins());
}

void CurveHeaderLayout::setGeometry(const QRect &rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int CurveHeaderLayout::arrange(const QRect &rect, bool place) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  const Parts sizes = parts();
  // Leading 100×16, trailing 120×24 and gap 8 need 228. At 200 the row splits: leadingTop is 24 +
  // 8 = 32 and the height 48. At 228 it stays on one line, 24 high, with the leading item at (24 -
  // 16) / 2 = 4.
  const bool oneLine = sizes.leading.width() + gap_ + sizes.trailing.width() <= area.width() ||
                       sizes.leading.isEmpty() || sizes.trailing.isEmpty();
  const int trailingHeight =
      oneLine ? std::max(sizes.leading.height(), sizes.trailing.height()) : sizes.trailing.height();
  const int leadingTop = oneLine ? (trailingHeight - sizes.leading.height()) / 2 : trailingHeight + gap_;
  const int height = oneLine ? trailingHeight : leadingTop + sizes.leading.height();
  if (place) {
    // QRect::right() is left + width - 1, so the 1 gives the true edge. Walking backwards from it
    // keeps the items in list order.
    int x = area.right() + 1;
    for (qsizetype i = items().size() - 1; i >= 1; --i) {
      if (items()[i]->isEmpty()) continue;
      const QSize size = items()[i]->sizeHint();
      x -= size.width();
      items()[i]->setGeometry(QRect(QPoint(x, area.top() + (trailingHeight - size.height()) / 2), size));
      x -= gap_;
    }
    if (!items().isEmpty() && !items()[0]->isEmpty())
      items()[0]->setGeometry(QRect(QPoint(area.left(), area.top() + leadingTop),
                                    sizes.leading.boundedTo(QSize(area.width(), sizes.leading.height()))));
  }
  const QMargins margins = contentsMargins();
  return height + margins.top() + margins.bottom();
}

}  // namespace vornel::develop
