/*
 * Checks the naming of exported files without touching a real disk: which path a photo gets, and
 * when it gets none. ExportNaming::resolve is run step by step against a fixed list of existing
 * files, while one set of taken names is carried from step to step, so the outcome of a step
 * depends on those before it. Later tests cover files that no policy may overwrite, and the
 * building of stems and filenames.
 */
#include "export/export_naming.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <optional>

namespace vornel::exporting {
namespace {

// A folder whose files are a fixed list; every question is recorded.
struct RecordingDisk {
  QStringList files;
  QStringList asked;

  // The returned function holds a pointer to this object, so the disk must outlive it and stay
  // where it is.
  ExportNaming::ExistsTest test() {
    return [this](const QString &path) {
      asked.append(path);
      return files.contains(path);
    };
  }
};

struct Step {
  const char *stem;
  std::optional<const char *> expected;  // nothing: skipped
};

struct BatchCase {
  const char *name;
  ExportCollision collision;
  const char *suffix;
  QStringList onDisk;
  QList<Step> steps;
};

// Steps run in order and share one taken set. In the overwrite case the first "a" gets
// "a_graded.jpg" although it is on disk; the next "a" finds that name taken and gets "a_graded
// 2.jpg", again ignoring the disk.
TEST(ExportNaming, BatchesSettleClashesByPolicy) {
  const BatchCase cases[] = {
      {"two stems alike clash through the taken set",
       ExportCollision::Rename,
       "_graded",
       {},
       {{"a", "/out/a_graded.jpg"}, {"a", "/out/a_graded 2.jpg"}}},
      {"numbers go on past the files on disk",
       ExportCollision::Rename,
       "_graded",
       {"/out/a_graded.jpg", "/out/a_graded 2.jpg"},
       {{"a", "/out/a_graded 3.jpg"}, {"a", "/out/a_graded 4.jpg"}}},
      {"an empty suffix", ExportCollision::Rename, "", {}, {{"a", "/out/a.jpg"}, {"a", "/out/a 2.jpg"}}},
      {"overwrite replaces the files on disk and numbers the batch's own clashes by the batch alone",
       ExportCollision::Overwrite,
       "_graded",
       {"/out/a_graded.jpg", "/out/a_graded 2.jpg", "/out/b_graded.jpg"},
       {{"a", "/out/a_graded.jpg"},
        {"b", "/out/b_graded.jpg"},
        {"a", "/out/a_graded 2.jpg"},
        {"c", "/out/c_graded.jpg"},
        {"a", "/out/a_graded 3.jpg"},
        {"c", "/out/c_graded 2.jpg"}}},
      {"overwrite run again into the folder holding the first run lands on the same names",
       ExportCollision::Overwrite,
       "_graded",
       {"/out/Sunset_graded.jpg", "/out/Lake_graded.jpg", "/out/Sunset_graded 2.jpg", "/out/Sunset_graded 3.jpg"},
       {{"Sunset", "/out/Sunset_graded.jpg"},
        {"Lake", "/out/Lake_graded.jpg"},
        {"Sunset", "/out/Sunset_graded 2.jpg"},
        {"Sunset", "/out/Sunset_graded 3.jpg"}}},
      {"overwrite into an empty folder gives every photo a file of its own",
       ExportCollision::Overwrite,
       "",
       {},
       {{"IMG_1", "/out/IMG_1.jpg"}, {"IMG_2", "/out/IMG_2.jpg"}, {"IMG_1", "/out/IMG_1 2.jpg"}}},
      {"rename numbers past the disk and the batch alike",
       ExportCollision::Rename,
       "_graded",
       {"/out/a_graded.jpg", "/out/a_graded 2.jpg", "/out/b_graded.jpg"},
       {{"a", "/out/a_graded 3.jpg"},
        {"b", "/out/b_graded 2.jpg"},
        {"a", "/out/a_graded 4.jpg"},
        {"c", "/out/c_graded.jpg"},
        {"c", "/out/c_graded 2.jpg"}}},
      {"skip leaves out what is on disk and what the batch wrote",
       ExportCollision::Skip,
       "_graded",
       {"/out/a_graded.jpg", "/out/a_graded 2.jpg", "/out/b_graded.jpg"},
       {{"a", std::nullopt}, {"b", std::nullopt}, {"c", "/out/c_graded.jpg"}, {"c", std::nullopt}}},
      {"skip on disk and in the taken set",
       ExportCollision::Skip,
       "_graded",
       {"/out/b_graded.jpg"},
       {{"a", "/out/a_graded.jpg"}, {"a", std::nullopt}, {"b", std::nullopt}, {"b", std::nullopt}}},
      {"the taken set is case-sensitive",
       ExportCollision::Rename,
       "_graded",
       {},
       {{"A", "/out/A_graded.jpg"}, {"a", "/out/a_graded.jpg"}}},
      {"a suffix cannot leave the folder", ExportCollision::Rename, "/../x", {}, {{"a", "/out/a_.._x.jpg"}}},
  };
  for (const BatchCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Results are not added to the disk's files, so a clash between two steps of a batch can be
    // noticed only through the taken set.
    RecordingDisk disk{c.onDisk, {}};
    QSet<QString> taken;
    for (const Step &step : c.steps) {
      // Copied before the call because resolve adds the chosen name to the set; checked against
      // the later set, a free name that was rightly looked up on disk would count as a mistake.
      const QStringList takenBefore(taken.begin(), taken.end());
      disk.asked.clear();
      const auto target = ExportNaming::resolve("/out", step.stem, c.suffix, "jpg", c.collision, taken, disk.test());
      EXPECT_EQ(target, step.expected ? std::optional<QString>(*step.expected) : std::nullopt);
      // Names in the taken set must be settled without a disk lookup. The set holds bare
      // filenames, so mid(5) cuts the five characters of "/out/" from the path.
      for (const QString &asked : disk.asked)
        EXPECT_FALSE(takenBefore.contains(asked.mid(5))) << "asked the disk about taken " << asked.toStdString();
      if (target) {
        EXPECT_TRUE(taken.contains(target->mid(5)));
      }
    }
  }
}

// The last argument marks files that may not be replaced. Without it, overwrite would return
// "x_graded.jpg" itself; with it, overwrite moves on to "x_graded 2.jpg" just as rename does, and
// skip gives nothing.
TEST(ExportNaming, ProtectedFilesAreTakenUnderEveryPolicy) {
  struct Case {
    ExportCollision collision;
    std::optional<QString> expected;
  };
  const Case cases[] = {
      {ExportCollision::Overwrite, QString("/out/x_graded 2.jpg")},
      {ExportCollision::Rename, QString("/out/x_graded 2.jpg")},
      {ExportCollision::Skip, std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.collision));
    QSet<QString> taken;
    const auto exists = [](const QString &path) { return path == "/out/x_graded.jpg"; };
    const auto isPhoto = [](const QString &path) { return path == "/out/x_graded.jpg"; };
    EXPECT_EQ(ExportNaming::resolve("/out", "x", "_graded", "jpg", c.collision, taken, exists, isPhoto), c.expected);
  }
}

// The stem ends at the last dot of the filename, so "x.tar.gz" gives "x.tar". A leading dot does
// not start an extension, and dots in folder names do not count.
TEST(ExportNaming, StemsAndNames) {
  struct Case {
    const char *path;
    const char *stem;
  };
  const Case cases[] = {
      {"/a/b/IMG_0012.CR3", "IMG_0012"},
      {"/a/b/x.tar.gz", "x.tar"},
      {"/a/.hidden", ".hidden"},
      {"/a/noext", "noext"},
      {"plain.jpg", "plain"},
      {"/a/b.c/d", "d"},
  };
  for (const Case &c : cases) EXPECT_EQ(ExportNaming::stem(c.path), c.stem) << c.path;

  EXPECT_EQ(ExportNaming::filename("a", "_graded", "tiff"), "a_graded.tiff");
  // The null character is appended as a QChar because it would end a plain C string early. It and
  // the slash each become an underscore, giving "x__y".
  EXPECT_EQ(ExportNaming::filename("a", QString("x") + QChar(u'\0') + "/y", "png"), "ax__y.png");
}

}  // namespace
}  // namespace vornel::exporting
