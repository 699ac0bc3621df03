/*
 * Collects the caption parts that apply and joins them, so an unrated, unflagged photo gives its
 * name alone.
 */
#include "library/presentation_caption.h"

#include <QStringList>

namespace vornel::library {

QString presentationCaptionSummary(const QString &name, const PhotoCullState &cull) {
  QStringList parts{name};
  // Ratings below 1 add nothing; 1 gives "1 star", 3 gives "3 stars".
  if (cull.rating >= 1)
    parts.append(QString::number(cull.rating) +
                 (cull.rating == 1 ? QStringLiteral(" star") : QStringLiteral(" stars")));
  if (cull.flag == CullFlag::pick) parts.append(QStringLiteral("Pick"));
  if (cull.flag == CullFlag::reject) parts.append(QStringLiteral("Rejected"));
  return parts.join(QStringLiteral(" · "));
}

}  // namespace vornel::library
