#pragma once

// The focus scores of the library's photos, kept for this run only. Photos
// are scored once per run in the background and published on the GUI thread
// 32 at a time.

#include "photos/library_photo.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace vornel::library {

class SharpnessStore : public QObject {
  Q_OBJECT

 public:
  // A photo whose score is below this is soft.
  static constexpr double softFloor = 8.0;
  static constexpr int batchSize = 32;

  // How a file is scored; nothing when it gives no image.
  using FileScorer = std::function<std::optional<double>(const QString &path)>;

  // Without a scorer, files are scored by their thumbnails' focus.
  explicit SharpnessStore(FileScorer scorer = {}, QObject *parent = nullptr);

  // Photo id to focus score; entries are added or replaced, and go only
  // while their photo is scored again.
  const QHash<QString, double> &scores() const { return scores_; }
  // False for a photo without a score.
  bool isSoft(const QString &photoId) const;
  // Starts scoring the photos not handed to scoring before in this run and
  // returns at once. A photo is scored once per run, whatever the outcome;
  // one that gives no image scores 0.
  void ensureScored(const QList<LibraryPhoto> &photos);
  // The photo's file changed under its score: a photo handed to scoring
  // before loses its score and is scored again, and a score of it still on
  // its way is dropped.
  void scoreAgain(const LibraryPhoto &photo);
  // Drops the scoring of every store not started yet and waits for what
  // runs, for at most `msecs`; whether it all ended. Scoring only reads.
  static bool scoringEndsWithin(int msecs);

 signals:
  void scoresChanged();

 private:
  void merge(quint64 round, const QHash<QString, double> &batch);

  const FileScorer scorer_;
  QHash<QString, double> scores_;
  // Each photo handed to scoring, with the round of scoring whose score it
  // takes.
  QHash<QString, quint64> claimed_;
  quint64 rounds_ = 0;
};

}  // namespace vornel::library
