// The Develop bench's status cluster as plain functions: which items show,
// and what they say.

#include "library/develop_status.h"

#include <gtest/gtest.h>

namespace vornel::library {
namespace {

using ExportProgress = DevelopStatusInputs::ExportProgress;

TEST(DevelopStatusTest, TheInitialStatusTextShowsOnlyWithAPhotoOpen) {
  struct Case {
    bool photoOpen;
    const char *message;
    std::optional<QString> line;
  };
  // Only the exact initial text is held back while no photo is open. The lower-case variant comes
  // through, so the comparison minds case, and an empty message gives an empty line, not an absent
  // one.
  const Case cases[] = {
      {false, "Open a photo to begin", std::nullopt},
      {true, "Open a photo to begin", "Open a photo to begin"},
      {false, "Exported 3 photos", "Exported 3 photos"},
      {false, "open a photo to begin", "open a photo to begin"},
      {false, "", ""},
  };
  for (const Case &c : cases) {
    DevelopStatusInputs inputs;
    inputs.photoOpen = c.photoOpen;
    inputs.statusMessage = c.message;
    EXPECT_EQ(developStatus(inputs).statusLine, c.line) << c.message << " open " << c.photoOpen;
  }
}

TEST(DevelopStatusTest, TheFilterSummaryNamesTheFilterTheRatingAndTheCounts) {
  struct Case {
    GridFilter filter;
    int rating;
    qsizetype shown, total;
    std::optional<QString> summary;
  };
  // GridFilter::all adds no name and a minimum rating of 0 adds no stars; the counts follow when
  // either part remains. With both gone there is no summary, even with 240 photos in the folder,
  // while a named filter keeps its summary at 0 of 0.
  const Case cases[] = {
      {GridFilter::picks, 0, 12, 240, "Picks · 12 of 240"},
      {GridFilter::picks, 3, 12, 240, "Picks · ★≥3 · 12 of 240"},
      {GridFilter::all, 3, 12, 240, "★≥3 · 12 of 240"},
      {GridFilter::rejects, 0, 5, 80, "Rejects · 5 of 80"},
      {GridFilter::unflagged, 0, 0, 0, "Unflagged · 0 of 0"},
      {GridFilter::rated, 5, 1, 9, "Rated · ★≥5 · 1 of 9"},
      {GridFilter::all, 0, 240, 240, std::nullopt},
  };
  for (const Case &c : cases) {
    DevelopStatusInputs inputs;
    inputs.gridFilter = c.filter;
    inputs.gridMinimumRating = c.rating;
    inputs.shownPhotoCount = c.shown;
    inputs.folderPhotoCount = c.total;
    // An absent summary is printed as "none" on failure, as it has no text of its own.
    EXPECT_EQ(developStatus(inputs).filterSummary, c.summary) << c.summary.value_or("none").toStdString();
  }
}

TEST(DevelopStatusTest, AutoSyncCountsTheSelectedPhotosOtherThanTheOpenOne) {
  const QString open = QStringLiteral("/p/a.jpg");
  const QString idleTip = QStringLiteral("Auto Sync is armed — select 2+ photos in the filmstrip to broadcast edits");
  const QString liveTip = QStringLiteral("Auto Sync — slider & curve moves broadcast live to ");
  struct Case {
    QSet<QString> selections;
    std::optional<QString> photoPath;
    // The last member of the status is true when edits have somewhere to go and false when idle.
    AutoSyncStatus status;
  };
  // The open photo's path is taken out of the selection before counting: four selected with a.jpg
  // open give 3. With no photo open nothing is taken out, so two give 2, and a selection without
  // the open photo counts in full. A count of 0 is idle, and 1 takes the singular "photo".
  const Case cases[] = {
      {{}, open, {"Auto Sync · idle", idleTip, false}},
      {{open}, open, {"Auto Sync · idle", idleTip, false}},
      {{open, "/p/b.jpg"}, open, {"Auto Sync → 1", liveTip + "1 selected photo", true}},
      {{open, "/p/b.jpg", "/p/c.jpg", "/p/d.jpg"}, open, {"Auto Sync → 3", liveTip + "3 selected photos", true}},
      {{"/p/b.jpg", "/p/c.jpg"}, std::nullopt, {"Auto Sync → 2", liveTip + "2 selected photos", true}},
      {{"/p/b.jpg"}, open, {"Auto Sync → 1", liveTip + "1 selected photo", true}},
  };
  for (const Case &c : cases) {
    DevelopStatusInputs inputs;
    inputs.autoSyncEnabled = true;
    inputs.gridSelections = c.selections;
    inputs.photoPath = c.photoPath;
    EXPECT_EQ(developStatus(inputs).autoSync, c.status) << c.status.text.toStdString();
  }
  // autoSyncEnabled keeps its default here. The selection would count 1 if Auto Sync were on, so
  // the absent status comes from the switch alone.
  DevelopStatusInputs off;
  off.gridSelections = {open, "/p/b.jpg"};
  EXPECT_EQ(developStatus(off).autoSync, std::nullopt);
}

TEST(DevelopStatusTest, TheExportPillCountsOnceProgressArrives) {
  struct Case {
    bool exporting;
    std::optional<ExportProgress> progress;
    std::optional<QString> pill;
  };
  // isExporting decides first: progress of 3/12 left in the inputs shows nothing once it is false.
  // The counts carry no digit grouping, so 1200 stays 1200, unlike the pixel size texts.
  const Case cases[] = {
      {true, std::nullopt, "Exporting…"},
      {true, ExportProgress{1, 12}, "Exporting 1/12"},
      {true, ExportProgress{1200, 12000}, "Exporting 1200/12000"},
      {false, ExportProgress{3, 12}, std::nullopt},
  };
  for (const Case &c : cases) {
    DevelopStatusInputs inputs;
    inputs.isExporting = c.exporting;
    inputs.exportProgress = c.progress;
    EXPECT_EQ(developStatus(inputs).exportPill, c.pill) << c.pill.value_or("none").toStdString();
  }
}

TEST(DevelopStatusTest, ProofNamesItsTargetAndIsAbsentWhenOff) {
  struct Case {
    bridge::ProofMode mode;
    std::optional<QString> proof;
  };
  // Off gives no text at all, so the item can vanish instead of naming an inactive mode.
  const Case cases[] = {
      {bridge::ProofMode::target(bridge::DisplayProofSpace::DisplayP3), "Proof: Display P3"},
      {bridge::ProofMode::matchDisplay(), "Proof: Match Display"},
      {bridge::ProofMode::off(), std::nullopt},
  };
  for (const Case &c : cases) {
    DevelopStatusInputs inputs;
    inputs.proofMode = c.mode;
    EXPECT_EQ(developStatus(inputs).proof, c.proof);
  }
}

TEST(DevelopStatusTest, MarksBelongToTheOpenPhotoAndStarsRepeatPerRating) {
  DevelopStatusInputs inputs;
  inputs.cull = {4, CullFlag::none};
  // The rating is already set, but without a photoPath there is no photo for it to belong to;
  // setting the path alone brings the marks out.
  EXPECT_EQ(developStatus(inputs).marks, std::nullopt) << "no open photo";
  inputs.photoPath = QStringLiteral("/p/a.jpg");
  EXPECT_EQ(developStatus(inputs).marks, (PhotoCullState{4, CullFlag::none}));
  EXPECT_EQ(ratingStars(4), QStringLiteral("★★★★"));
  // A null and an empty QString compare equal, so this asks only for no stars.
  EXPECT_EQ(ratingStars(0), QString());
  EXPECT_EQ(systemImage(CullFlag::pick), QStringLiteral("checkmark.circle.fill"));
}

TEST(DevelopStatusTest, PixelSizeGroupsDigitsByTheLocaleAndKeepsOneDecimalOfMegapixels) {
  struct Case {
    QLocale locale;
    qint64 width, height;
    std::optional<PixelSizeTexts> texts;
  };
  const QLocale us(QLocale::English, QLocale::UnitedStates);
  // Megapixels are width times height over a million, to one decimal: 4032 × 3024 is 12,192,768,
  // hence 12.2, and 600 × 400 is 0.24, hence 0.2. The locale changes only the grouping of the
  // sides: German writes 6.000 but the megapixels keep their point. A side of 0 gives no texts.
  const Case cases[] = {
      {us, 6000, 4000, PixelSizeTexts{"6,000 × 4,000", "24.0 MP"}},
      {us, 4032, 3024, PixelSizeTexts{"4,032 × 3,024", "12.2 MP"}},
      {us, 600, 400, PixelSizeTexts{"600 × 400", "0.2 MP"}},
      {QLocale(QLocale::German, QLocale::Germany), 6000, 4000, PixelSizeTexts{"6.000 × 4.000", "24.0 MP"}},
      {us, 0, 4000, std::nullopt},
  };
  for (const Case &c : cases) {
    DevelopStatusInputs inputs;
    inputs.photoWidth = c.width;
    inputs.photoHeight = c.height;
    // The locale is passed in explicitly, so the expected separators do not depend on the
    // machine's settings.
    EXPECT_EQ(developStatus(inputs, c.locale).pixelSize, c.texts) << c.width << "x" << c.height;
  }
}

}  // namespace
}  // namespace vornel::library
