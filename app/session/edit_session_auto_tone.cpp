/*
 * Measures the open photo's histogram and turns it into five tone settings, merged into the
 * document under a single commit. autoTone returns once the request is sent; the rest runs when
 * the answer arrives. There autoToneRecipe derives the values, using percentileValue for the dark
 * and bright ends, and an empty recipe leaves the document untouched.
 */
#include "bridge/engine_replies.h"
#include "bridge/engine_requests.h"
#include "bridge/grading_engine.h"
#include "kit/future_result.h"
#include "session/edit_session.h"

#include <algorithm>

namespace vornel::session {

// The photo is measured as it looks at the engine's defaults, so the result
// does not depend on tone settings already made and a second run repeats it.
void EditSession::autoTone() {
  if (!photoId_) return;
  const QString measured = *photoId_;
  const bridge::HistogramReq request{
      .photoId = measured,
      .recipe = defaultRecipe_,
      .rawWb = rawWhiteBalance(),
      .lensCorrection = lensPayload(),
      .manualDistortion = manualDistortionPayload(),
      .crop = doc_.crop,
      .maxEdge = measurementEdge,
  };
  kit::onAnswer(this, engine_->histogram(request), [this, measured](bridge::EngineResult<bridge::HistogramData> reply) {
    // Values measured on one photo never land in another opened meanwhile.
    if (!reply || photoId_ != measured) return;
    const bridge::Recipe fragment = autoToneRecipe(*reply);
    if (fragment.isEmpty()) return;
    // The copy is taken when the answer arrives, so edits made during the measurement survive, and
    // only the keys in the fragment are overwritten.
    bridge::EditDoc doc = doc_;
    for (auto it = fragment.cbegin(); it != fragment.cend(); ++it) doc.recipe[it.key()] = it.value();
    setDoc(doc);
    commit(QStringLiteral("Auto Tone"));
    enqueueRender(false, true);
  });
}

bridge::Recipe EditSession::autoToneRecipe(const bridge::HistogramData &histogram) {
  const QList<qint64> *channels[] = {&histogram.r, &histogram.g, &histogram.b};
  // The total divides the clip counts below, so it must be at least 1.
  if (histogram.total < 1) return {};
  for (const QList<qint64> *counts : channels)
    if (counts->size() != 256) return {};

  const auto mean = [](const QList<qint64> &counts) {
    double n = 0;
    double weighted = 0;
    for (qsizetype i = 0; i < counts.size(); ++i) {
      n += double(counts[i]);
      weighted += double(i) * double(counts[i]);
    }
    return n > 0 ? weighted / (n * 255.0) : 0.0;
  };
  const double luminance = 0.2126 * mean(histogram.r) + 0.7152 * mean(histogram.g) + 0.0722 * mean(histogram.b);
  // Both start at the opposite end so the first channel replaces them; low ends as the darkest
  // channel's value and high as the brightest's.
  double low = 1;
  double high = 0;
  for (const QList<qint64> *counts : channels) {
    low = std::min(low, percentileValue(*counts, 0.001));
    high = std::max(high, percentileValue(*counts, 0.999));
  }
  const double total = double(histogram.total);
  const double shadowShare = double(histogram.shadowClip) / total;
  const double highlightShare = double(histogram.highlightClip) / total;

  // A luminance of 0.26 gives exposure (0.46 - 0.26) * 1.4 = 0.28, while 0 would give 0.644 and is
  // held at 0.6.
  return {
      {QStringLiteral("exposure"), std::clamp((0.46 - luminance) * 1.4, -0.6, 0.6)},
      {QStringLiteral("blacks"), std::clamp((0.02 - low) * 1.8, -0.5, 0.3)},
      {QStringLiteral("whites"), std::clamp((0.97 - high) * 1.8, -0.3, 0.6)},
      {QStringLiteral("highlights"), std::clamp(-2 * highlightShare, -0.5, 0.0)},
      {QStringLiteral("shadows"), std::clamp(2 * shadowShare, 0.0, 0.5)},
  };
}

// Returns the first bin, scaled to 0..1, where the running count reaches the share p. Counts {1,
// 0, 3} with p = 0.5 have a target of 2, reached at bin 2, so the result is 2/255.
double EditSession::percentileValue(const QList<qint64> &counts, double p) {
  if (counts.isEmpty()) return 0;
  qint64 sum = 0;
  for (const qint64 count : counts) sum += count;
  if (sum <= 0) return 0;
  const double target = p * double(sum);
  double running = 0;
  for (qsizetype i = 0; i < counts.size(); ++i) {
    running += double(counts[i]);
    if (running >= target) return double(i) / 255.0;
  }
  return 1;
}

}  // namespace vornel::session
