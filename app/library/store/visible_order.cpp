#include "library/store/visible_order.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <numeric>
#include <utility>

namespace vornel::library {

PhotoOrderKeys::PhotoOrderKeys(const QList<LibraryPhoto> &photos) : timeZoneId_(QTimeZone::systemTimeZoneId()) {
  QCollator collator{QLocale()};
  collator.setCaseSensitivity(Qt::CaseSensitive);
  collator.setNumericMode(false);
  // Conversions through the zone's own transition table: the C library's
  // local-time calls look at the zone file on disk on every call, which made
  // them the largest cost of a new photo list.
  const QTimeZone zone = QTimeZone::systemTimeZone();
  QHash<QDate, int> dayOfDate;
  std::vector<QCollatorSortKey> nameKeys;
  nameKeys.reserve(size_t(photos.size()));
  sortMs_.reserve(size_t(photos.size()));
  dayOfPhoto_.reserve(size_t(photos.size()));
  for (const LibraryPhoto &photo : photos) {
    nameKeys.push_back(collator.sortKey(photo.filename));
    const QDateTime date = photo.sortDate();
    const qint64 ms = date.timeSpec() == Qt::LocalTime ? QDateTime(date.date(), date.time(), zone).toMSecsSinceEpoch()
                                                       : date.toMSecsSinceEpoch();
    sortMs_.push_back(ms);
    const QDate day = QDateTime::fromMSecsSinceEpoch(ms, zone).date();
    auto found = dayOfDate.constFind(day);
    if (found == dayOfDate.cend()) {
      found = dayOfDate.insert(day, int(days_.size()));
      const qint64 start = day.startOfDay(zone).toMSecsSinceEpoch();
      dayStartMs_.push_back(start);
      days_.push_back(QDateTime::fromMSecsSinceEpoch(start));
    }
    dayOfPhoto_.push_back(*found);
  }

  std::vector<int> byName(size_t(photos.size()));
  std::iota(byName.begin(), byName.end(), 0);
  std::sort(byName.begin(), byName.end(),
            [&](int a, int b) { return nameKeys[size_t(a)].compare(nameKeys[size_t(b)]) < 0; });
  nameRanks_.resize(size_t(photos.size()));
  int rank = 0;
  for (size_t k = 0; k < byName.size(); ++k) {
    if (k > 0 && nameKeys[size_t(byName[k - 1])].compare(nameKeys[size_t(byName[k])]) < 0) ++rank;
    nameRanks_[size_t(byName[k])] = rank;
  }
}

namespace {

bool passes(const LibraryPhoto &photo, const PhotoCullState &cull, const VisibleOrderSettings &settings,
            const VisibleOrderStates &states) {
  if (cull.rating < settings.minimumRating) return false;
  if (settings.requiredEditState && states.edited.contains(photo.id) != *settings.requiredEditState) return false;
  if (settings.syncedTodayOnly && !states.syncedToday.contains(photo.id)) return false;
  return admits(settings.filter, cull);
}

// A passing photo's sort key with its index in the photo list.
using Keyed = std::pair<double, qsizetype>;

}  // namespace

QList<DayGroup> visiblePhotosByDay(const QList<LibraryPhoto> &photos, const PhotoOrderKeys &keys,
                                   const VisibleOrderSettings &settings, const VisibleOrderStates &states) {
  // Every key is exact in a double: dates in milliseconds stay far below
  // 2^53. Unscored photos take -1, below any score.
  const auto sortKey = [&](qsizetype i, const PhotoCullState &cull) -> double {
    switch (settings.sort) {
      case GridSort::captureTime: return double(keys.sortMs(i));
      case GridSort::rating: return cull.rating;
      case GridSort::filename: return keys.nameRank(i);
      case GridSort::sharpness: return states.sharpness.value(photos[i].id, -1.0);
    }
    return 0;
  };
  const bool readsCull = settings.readsCullStates();
  std::vector<Keyed> order;
  order.reserve(size_t(photos.size()));
  for (qsizetype i = 0; i < photos.size(); ++i) {
    const PhotoCullState cull = readsCull ? states.cull.value(photos[i].id) : PhotoCullState();
    if (passes(photos[i], cull, settings, states)) order.emplace_back(sortKey(i, cull), i);
  }
  // Ties keep the folder order in both directions.
  if (settings.direction == GridSortDirection::ascending) {
    std::sort(order.begin(), order.end());
  } else {
    std::sort(order.begin(), order.end(), [](const Keyed &a, const Keyed &b) {
      return a.first != b.first ? b.first < a.first : a.second < b.second;
    });
  }

  std::vector<qsizetype> counts(size_t(keys.dayCount()), 0);
  std::vector<int> shownDays;
  for (const Keyed &entry : order) {
    const int day = keys.day(entry.second);
    if (counts[size_t(day)]++ == 0) shownDays.push_back(day);
  }
  const bool ascending = settings.direction == GridSortDirection::ascending;
  std::sort(shownDays.begin(), shownDays.end(), [&](int a, int b) {
    return ascending ? keys.dayStartMs(a) < keys.dayStartMs(b) : keys.dayStartMs(b) < keys.dayStartMs(a);
  });

  // Photos are copied in the list's own order, each into its place: a copy
  // touches the photo's strings, and in list order they lie together in
  // memory, where sorted order would visit them at random.
  QList<DayGroup> groups(qsizetype(shownDays.size()));
  DayGroup *const group = groups.data();
  std::vector<int> groupOfDay(size_t(keys.dayCount()), -1);
  for (size_t g = 0; g < shownDays.size(); ++g) {
    const int day = shownDays[g];
    groupOfDay[size_t(day)] = int(g);
    group[g].day = keys.dayStart(day);
    group[g].photos.resize(counts[size_t(day)]);
  }
  std::vector<LibraryPhoto *> place(size_t(photos.size()), nullptr);
  std::vector<qsizetype> filled(shownDays.size(), 0);
  for (const Keyed &entry : order) {
    const int g = groupOfDay[size_t(keys.day(entry.second))];
    place[size_t(entry.second)] = group[g].photos.data() + filled[size_t(g)]++;
  }
  for (qsizetype i = 0; i < photos.size(); ++i)
    if (LibraryPhoto *target = place[size_t(i)]) *target = photos[i];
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
