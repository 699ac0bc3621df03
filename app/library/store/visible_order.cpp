#include "library/store/visible_order.h"

#include <QCollator>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>

namespace vornel::library {

PhotoOrderKeys::PhotoOrderKeys(const QList<LibraryPhoto> &photos) : timeZoneId_(QTimeZone::systemTimeZoneId()) {
  QCollator collator{QLocale()};
  collator.setCaseSensitivity(Qt::CaseSensitive);
  collator.setNumericMode(false);
  // Conversions through the zone's own transition table: the C library's
  // local-time calls look at the zone file on disk on every call, which made
  // them the largest cost of a new photo list.
  const QTimeZone zone = QTimeZone::systemTimeZone();
  QHash<QDate, qint64> dayStarts;
  nameKeys_.reserve(size_t(photos.size()));
  sortMs_.reserve(size_t(photos.size()));
  dayStartMs_.reserve(size_t(photos.size()));
  for (const LibraryPhoto &photo : photos) {
    nameKeys_.push_back(collator.sortKey(photo.filename));
    const QDateTime date = photo.sortDate();
    const qint64 ms = date.timeSpec() == Qt::LocalTime ? QDateTime(date.date(), date.time(), zone).toMSecsSinceEpoch()
                                                       : date.toMSecsSinceEpoch();
    sortMs_.push_back(ms);
    const QDate day = QDateTime::fromMSecsSinceEpoch(ms, zone).date();
    auto start = dayStarts.constFind(day);
    if (start == dayStarts.cend()) start = dayStarts.insert(day, day.startOfDay(zone).toMSecsSinceEpoch());
    dayStartMs_.push_back(*start);
  }
}

namespace {

bool passes(const LibraryPhoto &photo, const VisibleOrderSettings &settings, const VisibleOrderStates &states) {
  const PhotoCullState cull = states.cull.value(photo.id);
  if (cull.rating < settings.minimumRating) return false;
  if (settings.requiredEditState && states.edited.contains(photo.id) != *settings.requiredEditState) return false;
  if (settings.syncedTodayOnly && !states.syncedToday.contains(photo.id)) return false;
  return admits(settings.filter, cull);
}

// A stable sort by a key: ties keep the folder order in both directions.
template <class Key>
void sortBy(std::vector<qsizetype> &order, bool ascending, Key key) {
  if (ascending) {
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return key(a) < key(b); });
  } else {
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return key(b) < key(a); });
  }
}

}  // namespace

QList<DayGroup> visiblePhotosByDay(const QList<LibraryPhoto> &photos, const PhotoOrderKeys &keys,
                                   const VisibleOrderSettings &settings, const VisibleOrderStates &states) {
  std::vector<qsizetype> order;
  order.reserve(size_t(photos.size()));
  for (qsizetype i = 0; i < photos.size(); ++i) {
    if (passes(photos[i], settings, states)) order.push_back(i);
  }

  const bool ascending = settings.direction == GridSortDirection::ascending;
  switch (settings.sort) {
    case GridSort::captureTime:
      sortBy(order, ascending, [&](qsizetype i) { return keys.sortMs(i); });
      break;
    case GridSort::rating: {
      std::vector<int> ratings(size_t(photos.size()), 0);
      for (qsizetype i : order) ratings[size_t(i)] = states.cull.value(photos[i].id).rating;
      sortBy(order, ascending, [&](qsizetype i) { return ratings[size_t(i)]; });
      break;
    }
    case GridSort::filename:
      if (ascending) {
        std::stable_sort(order.begin(), order.end(),
                         [&](qsizetype a, qsizetype b) { return keys.nameKey(a).compare(keys.nameKey(b)) < 0; });
      } else {
        std::stable_sort(order.begin(), order.end(),
                         [&](qsizetype a, qsizetype b) { return keys.nameKey(b).compare(keys.nameKey(a)) < 0; });
      }
      break;
    case GridSort::sharpness: {
      std::vector<double> scores(size_t(photos.size()), -1.0);
      for (qsizetype i : order) scores[size_t(i)] = states.sharpness.value(photos[i].id, -1.0);
      sortBy(order, ascending, [&](qsizetype i) { return scores[size_t(i)]; });
      break;
    }
  }

  // Days in order of first appearance, then ordered by day; each group's
  // list is sized before it is filled, as photos are costly to move.
  std::vector<qint64> days;
  std::vector<qsizetype> counts;
  std::vector<qsizetype> dayOfPhoto;
  dayOfPhoto.reserve(order.size());
  QHash<qint64, qsizetype> dayIndex;
  for (qsizetype i : order) {
    const qint64 day = keys.dayStartMs(i);
    auto found = dayIndex.constFind(day);
    if (found == dayIndex.cend()) {
      found = dayIndex.insert(day, qsizetype(days.size()));
      days.push_back(day);
      counts.push_back(0);
    }
    ++counts[size_t(*found)];
    dayOfPhoto.push_back(*found);
  }
  std::vector<qsizetype> dayOrder(days.size());
  for (size_t d = 0; d < days.size(); ++d) dayOrder[d] = qsizetype(d);
  sortBy(dayOrder, ascending, [&](qsizetype d) { return days[size_t(d)]; });

  QList<DayGroup> groups(qsizetype(days.size()));
  std::vector<qsizetype> groupOfDay(days.size());
  for (size_t g = 0; g < dayOrder.size(); ++g) {
    const size_t d = size_t(dayOrder[g]);
    groupOfDay[d] = qsizetype(g);
    groups[qsizetype(g)].day = QDateTime::fromMSecsSinceEpoch(days[d]);
    groups[qsizetype(g)].photos.reserve(counts[d]);
  }
  for (size_t k = 0; k < order.size(); ++k) {
    groups[groupOfDay[size_t(dayOfPhoto[k])]].photos.append(photos[order[k]]);
  }
  return groups;
}

QList<LibraryPhoto> flattened(const QList<DayGroup> &groups) {
  QList<LibraryPhoto> photos;
  qsizetype total = 0;
  for (const DayGroup &group : groups) total += group.photos.size();
  photos.reserve(total);
  for (const DayGroup &group : groups) photos.append(group.photos);
  return photos;
}

}  // namespace vornel::library
