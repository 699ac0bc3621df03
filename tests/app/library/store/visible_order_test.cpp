/*
 * Checks which photos pass the grid's filters, how they sort within a day, and where one day ends
 * and the next begins. Each case turns a photo list into PhotoOrderKeys and hands both to
 * visiblePhotosByDay together with settings and per-photo states looked up by id. The resulting
 * day groups are compared by filename, either day by day or flattened into one list. The sorting
 * and midnight tests change the process-wide default locale and time zone, so each puts back what
 * it changed.
 */
#include "library/store/visible_order.h"

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>

namespace vornel::library {
namespace {

// A photo of /lib named `name`, taken on day `day` of March 2024 at `hour`
// local time.
LibraryPhoto photo(const QString &name, int day = 1, int hour = 12) {
  LibraryPhoto p;
  // The id is the full path, and the state tables below use that same string as their key:
  // "/lib/a.jpg", not "a.jpg".
  p.id = QStringLiteral("/lib/") + name;
  p.url = QUrl::fromLocalFile(p.id);
  p.filename = name;
  p.ext = name.section(u'.', -1).toLower();
  p.fileModified = LibraryPhoto::distantPast();
  // Day 0 leaves the photo without a capture date. Only the distant-past modification time
  // remains, and the sorting test expects such a photo in a day of its own, older than the dated
  // ones.
  if (day > 0) p.captureDate = QDateTime(QDate(2024, 3, day), QTime(hour, 0));
  return p;
}

QStringList names(const QList<LibraryPhoto> &photos) {
  QStringList list;
  for (const LibraryPhoto &p : photos) list << p.filename;
  return list;
}

// Owns the state tables a test fills in. An id absent from a table stands for a photo without that
// state, so a test lists only the photos that differ.
struct Stores {
  QHash<QString, PhotoCullState> cull;
  QSet<QString> edited;
  QSet<QString> syncedToday;
  QHash<QString, double> sharpness;

  VisibleOrderStates states() const { return {cull, edited, syncedToday, sharpness}; }
};

QList<DayGroup> order(const QList<LibraryPhoto> &photos, const VisibleOrderSettings &settings,
                      const Stores &stores = {}) {
  // The keys are built from the very list that is then ordered, so the two describe the same
  // photos in the same positions.
  const PhotoOrderKeys keys(photos);
  return visiblePhotosByDay(photos, keys, settings, stores.states());
}

// Sets TZ for the test's lifetime.
class ScopedTimeZone {
 public:
  // Both members read the environment before the body overwrites TZ. The separate flag is needed
  // because qgetenv gives an empty array for an unset variable as well as for an empty one, and
  // the destructor must tell them apart. tzset makes the C library take up the new value.
  explicit ScopedTimeZone(const QByteArray &zone) : previous_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
    qputenv("TZ", zone);
    tzset();
  }
  ~ScopedTimeZone() {
    if (had_) {
      qputenv("TZ", previous_);
    } else {
      qunsetenv("TZ");
    }
    tzset();
  }

 private:
  QByteArray previous_;
  bool had_;
};

// All photos share one day and differ only in hour, so the flattened result shows filtering alone.
// The settings combine: a photo has to pass the flag filter, the minimum rating, the edit state
// and the synced-today check together.
TEST(VisibleOrderTest, FiltersAndCollectionsKeepOnlyPassingPhotos) {
  // Newest first, so the default order (latest first) is list order.
  const QList<LibraryPhoto> photos{photo("pick3.jpg", 1, 6),  photo("pick2.jpg", 1, 5), photo("reject.jpg", 1, 4),
                                   photo("rated5.jpg", 1, 3), photo("none.jpg", 1, 2),  photo("reject4.jpg", 1, 1)};
  Stores stores;
  stores.cull = {{"/lib/pick3.jpg", {3, CullFlag::pick}},
                 {"/lib/pick2.jpg", {2, CullFlag::pick}},
                 {"/lib/reject.jpg", {0, CullFlag::reject}},
                 {"/lib/rated5.jpg", {5, CullFlag::none}},
                 {"/lib/reject4.jpg", {4, CullFlag::reject}}};
  // One edited photo is a reject and the other a pick, so "edited rejects" must apply both
  // conditions to end with reject.jpg alone. A required edit state of false asks for photos
  // missing from this set; leaving it unset skips the check.
  stores.edited = {"/lib/reject.jpg", "/lib/pick3.jpg"};
  stores.syncedToday = {"/lib/none.jpg"};

  struct Case {
    const char *what;
    VisibleOrderSettings settings;
    QStringList expected;
  };
  const Case cases[] = {
      {"all", {}, names(photos)},
      {"picks", {.filter = GridFilter::picks}, {"pick3.jpg", "pick2.jpg"}},
      {"rejects", {.filter = GridFilter::rejects}, {"reject.jpg", "reject4.jpg"}},
      {"unflagged (a photo without state counts)", {.filter = GridFilter::unflagged}, {"rated5.jpg", "none.jpg"}},
      {"rated", {.filter = GridFilter::rated}, {"pick3.jpg", "pick2.jpg", "rated5.jpg", "reject4.jpg"}},
      {"rated, minimum 3",
       {.filter = GridFilter::rated, .minimumRating = 3},
       {"pick3.jpg", "rated5.jpg", "reject4.jpg"}},
      {"picks, minimum 3", {.filter = GridFilter::picks, .minimumRating = 3}, {"pick3.jpg"}},
      {"minimum 1 hides photos without state",
       {.minimumRating = 1},
       {"pick3.jpg", "pick2.jpg", "rated5.jpg", "reject4.jpg"}},
      {"edited rejects", {.filter = GridFilter::rejects, .requiredEditState = true}, {"reject.jpg"}},
      {"unedited", {.requiredEditState = false}, {"pick2.jpg", "rated5.jpg", "none.jpg", "reject4.jpg"}},
      {"synced today", {.syncedTodayOnly = true}, {"none.jpg"}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(names(flattened(order(photos, c.settings, stores))), c.expected) << c.what;
  }
  // The picks are rated 3 and 2, so a minimum of 5 leaves none. The answer is then an empty list
  // of groups, not a day without photos.
  EXPECT_TRUE(order(photos, {.filter = GridFilter::picks, .minimumRating = 5}, stores).isEmpty());
  EXPECT_TRUE(order({}, {}).isEmpty());
}

TEST(VisibleOrderTest, SortsWithinDaysAndOrdersTheDays) {
  // Pins the locale so that the expected name order does not depend on the machine running the
  // test.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  // Two days; "same" photos share one capture time.
  const QList<LibraryPhoto> photos{photo("IMG_9.CR2", 2, 9),  photo("IMG_10.CR2", 2, 10), photo("same_b.jpg", 1, 8),
                                   photo("same_a.jpg", 1, 8), photo("undated.jpg", 0),    photo("late.jpg", 1, 20)};
  Stores stores;
  stores.cull = {{"/lib/IMG_10.CR2", {5, CullFlag::none}},
                 {"/lib/same_a.jpg", {2, CullFlag::none}},
                 {"/lib/late.jpg", {2, CullFlag::none}}};
  // IMG_9.CR2 has a score of exactly 0 while IMG_10.CR2 has none, which shows that a missing score
  // ranks below 0 instead of counting as 0.
  stores.sharpness = {{"/lib/IMG_9.CR2", 0.0}, {"/lib/same_b.jpg", 3.0}};

  struct Case {
    const char *what;
    VisibleOrderSettings settings;
    QList<QStringList> expectedDays;
  };
  // Whatever the sort key, the days themselves follow the date in the chosen direction; the key
  // only arranges photos inside a day. Ties stay in list order in both directions: same_b.jpg
  // comes before same_a.jpg whether dates ascend or descend, so descending is not simply the
  // ascending list reversed.
  const Case cases[] = {
      {"date descending: ties keep folder order, undated last",
       {},
       {{"IMG_10.CR2", "IMG_9.CR2"}, {"late.jpg", "same_b.jpg", "same_a.jpg"}, {"undated.jpg"}}},
      {"date ascending: ties keep folder order, undated first",
       {.direction = GridSortDirection::ascending},
       {{"undated.jpg"}, {"same_b.jpg", "same_a.jpg", "late.jpg"}, {"IMG_9.CR2", "IMG_10.CR2"}}},
      {"name ascending: digits compare as characters",
       {.sort = GridSort::filename, .direction = GridSortDirection::ascending},
       {{"undated.jpg"}, {"late.jpg", "same_a.jpg", "same_b.jpg"}, {"IMG_10.CR2", "IMG_9.CR2"}}},
      {"name descending",
       {.sort = GridSort::filename},
       {{"IMG_9.CR2", "IMG_10.CR2"}, {"same_b.jpg", "same_a.jpg", "late.jpg"}, {"undated.jpg"}}},
      {"rating descending: equal ratings keep folder order",
       {.sort = GridSort::rating},
       {{"IMG_10.CR2", "IMG_9.CR2"}, {"same_a.jpg", "late.jpg", "same_b.jpg"}, {"undated.jpg"}}},
      {"sharpness ascending: unscored before a score of 0",
       {.sort = GridSort::sharpness, .direction = GridSortDirection::ascending},
       {{"undated.jpg"}, {"same_a.jpg", "late.jpg", "same_b.jpg"}, {"IMG_10.CR2", "IMG_9.CR2"}}},
      {"sharpness descending: unscored last",
       {.sort = GridSort::sharpness},
       {{"IMG_9.CR2", "IMG_10.CR2"}, {"same_b.jpg", "same_a.jpg", "late.jpg"}, {"undated.jpg"}}},
  };
  for (const Case &c : cases) {
    const QList<DayGroup> groups = order(photos, c.settings, stores);
    QList<QStringList> days;
    // Nested lists keep the day boundaries in the comparison. A photo placed in the wrong day
    // fails here even when the flattened order would still match.
    for (const DayGroup &group : groups) days << names(group.photos);
    EXPECT_EQ(days, c.expectedDays) << c.what;
    QStringList flat;
    for (const QStringList &day : c.expectedDays) flat << day;
    EXPECT_EQ(names(flattened(groups)), flat) << c.what;
  }
  QLocale::setDefault(QLocale::system());
}

TEST(VisibleOrderTest, DaysBeginAtLocalMidnight) {
  // Has to come before the keys and the expected local dates are built, since both depend on the
  // zone in force.
  const ScopedTimeZone tokyo("Asia/Tokyo");
  // 00:30 and 23:30 in Tokyo, written in UTC.
  LibraryPhoto early = photo("early.jpg");
  // Tokyo is nine hours ahead of UTC, so 15:30 on the 9th is already the 10th there, while 14:30
  // is still the 9th. Grouping by UTC date would put both photos into one day.
  early.captureDate = QDateTime(QDate(2024, 3, 9), QTime(15, 30), Qt::UTC);
  LibraryPhoto lateBefore = photo("late.jpg");
  lateBefore.captureDate = QDateTime(QDate(2024, 3, 9), QTime(14, 30), Qt::UTC);
  const QList<LibraryPhoto> photos{early, lateBefore};

  const PhotoOrderKeys keys(photos);
  EXPECT_EQ(keys.timeZoneId(), QByteArray("Asia/Tokyo"));
  const QList<DayGroup> groups = visiblePhotosByDay(photos, keys, {}, Stores{}.states());
  // Asserted, not merely expected, because the lines below index both groups.
  ASSERT_EQ(groups.size(), 2);
  EXPECT_EQ(names(groups[0].photos), QStringList{"early.jpg"});
  EXPECT_EQ(groups[0].day, QDateTime(QDate(2024, 3, 10), QTime(0, 0)));
  EXPECT_EQ(groups[1].day, QDateTime(QDate(2024, 3, 9), QTime(0, 0)));
}

}  // namespace
}  // namespace vornel::library
