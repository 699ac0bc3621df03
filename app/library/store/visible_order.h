#pragma once

// The grid's visible photo set: the scope's photos that pass the smart
// collection, the minimum rating and the grid filter, sorted within calendar
// days and grouped by day. Pure functions over the inputs; the per-list sort
// keys are computed once per photo list and time zone.

#include "library/day_group.h"
#include "library/grid_filter.h"
#include "library/grid_sort.h"
#include "photos/library_photo.h"
#include "photos/photo_cull_state.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace vornel::library {

// What decides which photos show and in what order.
struct VisibleOrderSettings {
  GridFilter filter = GridFilter::all;
  int minimumRating = 0;
  // A smart collection's conditions: edited (true) or unedited (false), and
  // synced today.
  std::optional<bool> requiredEditState{};
  bool syncedTodayOnly = false;
  GridSort sort = GridSort::captureTime;
  GridSortDirection direction = GridSortDirection::descending;

  // Whether a change of the cull states can change the result.
  bool readsCullStates() const { return filter != GridFilter::all || minimumRating > 0 || sort == GridSort::rating; }

  bool operator==(const VisibleOrderSettings &) const = default;
};

// What the computation reads of the stores besides the photos.
struct VisibleOrderStates {
  const QHash<QString, PhotoCullState> &cull;
  const QSet<QString> &edited;
  const QSet<QString> &syncedToday;
  const QHash<QString, double> &sharpness;
};

// Per photo of one list, in list order: the file name's rank in the current
// locale's collation (case-sensitive, digits compared as characters; equal
// names share a rank), the sort date in milliseconds and its local day. The
// days are numbered in order of first appearance, each kept with its start,
// so a recompute sorts plain numbers and makes no date of its own.
class PhotoOrderKeys {
 public:
  PhotoOrderKeys() = default;
  explicit PhotoOrderKeys(const QList<LibraryPhoto> &photos);

  // The system time zone the days were computed in.
  const QByteArray &timeZoneId() const { return timeZoneId_; }
  qsizetype size() const { return qsizetype(sortMs_.size()); }

  int nameRank(qsizetype i) const { return nameRanks_[size_t(i)]; }
  qint64 sortMs(qsizetype i) const { return sortMs_[size_t(i)]; }
  int day(qsizetype i) const { return dayOfPhoto_[size_t(i)]; }

  qsizetype dayCount() const { return qsizetype(days_.size()); }
  // The local start of a day, as a local time.
  const QDateTime &dayStart(int day) const { return days_[size_t(day)]; }
  qint64 dayStartMs(int day) const { return dayStartMs_[size_t(day)]; }

 private:
  QByteArray timeZoneId_;
  std::vector<int> nameRanks_;
  std::vector<qint64> sortMs_;
  std::vector<int> dayOfPhoto_;
  std::vector<QDateTime> days_;
  std::vector<qint64> dayStartMs_;
};

// `keys` must have been made from `photos`.
QList<DayGroup> visiblePhotosByDay(const QList<LibraryPhoto> &photos, const PhotoOrderKeys &keys,
                                   const VisibleOrderSettings &settings, const VisibleOrderStates &states);

// The groups' photos, group after group.
QList<LibraryPhoto> flattened(const QList<DayGroup> &groups);

}  // namespace vornel::library
