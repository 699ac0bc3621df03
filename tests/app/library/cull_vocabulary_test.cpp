/*
 * Pins down the texts, symbol names, rating range and filter rules of the cull, grid filter and
 * grid sort vocabulary. The first test goes from values to texts and back, then feeds in near
 * misses that must not parse. The other two build PhotoCullState values and check clamping,
 * emptiness and which states a filter admits.
 */
#include "photos/cull_flag.h"
#include "library/grid_filter.h"
#include "library/grid_sort.h"
#include "photos/photo_cull_state.h"

#include <gtest/gtest.h>

namespace vornel::library {
namespace {

TEST(CullVocabulary, RawTextsAndSymbols) {
  // Compared as a list, so the order of the cases is fixed along with their number.
  EXPECT_EQ(cullFlagTexts.allCases(), (QList<CullFlag>{CullFlag::none, CullFlag::pick, CullFlag::reject}));
  const struct {
    CullFlag flag;
    const char *raw;
    // Absent for none: an unflagged photo has no symbol at all, which differs from an empty name.
    std::optional<QString> symbol;
  } flags[] = {{CullFlag::none, "", std::nullopt},
               {CullFlag::pick, "Pick", "checkmark.circle.fill"},
               {CullFlag::reject, "Rejected", "xmark.circle.fill"}};
  for (const auto &row : flags) {
    EXPECT_EQ(rawValue(row.flag), row.raw);
    // The empty text parses to CullFlag::none, a real value, so it must stay distinct from a
    // failed parse.
    EXPECT_EQ(cullFlagFromRawValue(QString::fromLatin1(row.raw)), row.flag);
    EXPECT_EQ(systemImage(row.flag), row.symbol);
  }

  QStringList filters, sorts, directions;
  for (const GridFilter filter : gridFilterTexts.allCases()) filters << gridFilterTexts.rawValue(filter);
  for (const GridSort sort : gridSortTexts.allCases()) sorts << gridSortTexts.rawValue(sort);
  for (const GridSortDirection d : gridSortDirectionTexts.allCases())
    directions << gridSortDirectionTexts.rawValue(d) + " " + systemImage(d);
  EXPECT_EQ(filters, (QStringList{"All", "Picks", "Rejects", "Unflagged", "Rated"}));
  EXPECT_EQ(sorts, (QStringList{"Date", "Rating", "Name", "Sharpness"}));
  EXPECT_EQ(directions, (QStringList{"Ascending arrow.up", "Descending arrow.down"}));
  // Text and enumerator differ here: "Name" is the text of GridSort::filename.
  EXPECT_EQ(gridSortTexts.fromRawValue(u"Name"), GridSort::filename);
  EXPECT_EQ(gridFilterTexts.fromRawValue(u"Rated"), GridFilter::rated);

  // Matching is exact: another case or a leading space makes the parse fail.
  for (const char *text : {"pick", "PICK", "rejected", "Red", " Pick"})
    EXPECT_FALSE(cullFlagFromRawValue(QString::fromLatin1(text))) << text;
  EXPECT_FALSE(gridFilterTexts.fromRawValue(u"all"));
  EXPECT_FALSE(gridSortDirectionTexts.fromRawValue(u"ascending"));
}

TEST(CullVocabulary, RatingsAreClampedAndEmptinessIsRatingZeroUnflagged) {
  // Ratings are held to 0 to 5, so 7 becomes 5 and -1 becomes 0.
  EXPECT_EQ(PhotoCullState(7, CullFlag::none).rating, 5);
  EXPECT_EQ(PhotoCullState(-1, CullFlag::pick).rating, 0);
  EXPECT_TRUE(PhotoCullState().isEmpty());
  EXPECT_FALSE(PhotoCullState(0, CullFlag::reject).isEmpty());
  EXPECT_FALSE(PhotoCullState(1, CullFlag::none).isEmpty());
}

TEST(CullVocabulary, FiltersAdmitByFlagOrRating) {
  // A rated reject passes both rejects and rated, since a filter looks at the flag or the rating,
  // not both.
  const PhotoCullState ratedReject(3, CullFlag::reject);
  const PhotoCullState none;
  const PhotoCullState ratedPick(2, CullFlag::pick);
  const struct {
    GridFilter filter;
    bool ratedReject, none, ratedPick;
  } rows[] = {{GridFilter::all, true, true, true},
              {GridFilter::picks, false, false, true},
              {GridFilter::rejects, true, false, false},
              {GridFilter::unflagged, false, true, false},
              {GridFilter::rated, true, false, true}};
  for (const auto &row : rows) {
    SCOPED_TRACE(gridFilterTexts.rawValue(row.filter).toStdString());
    EXPECT_EQ(admits(row.filter, ratedReject), row.ratedReject);
    EXPECT_EQ(admits(row.filter, none), row.none);
    EXPECT_EQ(admits(row.filter, ratedPick), row.ratedPick);
  }
}

}  // namespace
}  // namespace vornel::library
