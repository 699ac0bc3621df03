/*
 * Compares two recipes and words their biggest differences as one sentence. summary() collects the
 * parameter names of both, sorts the differences by size and asks phrase() for words. phrase()
 * tries the table of exact names first and falls back to patterns in the name.
 */
#include "presets/edit_narration.h"

#include <QList>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace vornel::presets::EditNarration {

namespace {

struct Change {
  QString name;
  double delta;
};

// One limit for every parameter, not scaled to its range. With exposure +0.5, shadows +0.2 and
// tint +0.03 the result is "Brighter exposure, lifted shadows."
constexpr double threshold = 0.04;

struct Words {
  const char *name;
  const char *rising;
  const char *falling;  // nullptr: nothing to say
};

constexpr Words exactWords[] = {
    {"exposure", "brighter exposure", "darker exposure"},
    {"contrast", "punchier contrast", "softer contrast"},
    {"highlights", "brighter highlights", "recovered highlights"},
    {"shadows", "lifted shadows", "deeper shadows"},
    {"whites", "brighter whites", "pulled-back whites"},
    {"blacks", "lifted blacks", "crushed blacks"},
    {"temperature", "warmer white balance", "cooler white balance"},
    {"tint", "a magenta tint", "a green tint"},
    {"saturation", "richer colour", "muted colour"},
    {"vibrance", "more vibrance", "softer colour"},
    {"clarity", "more clarity", "softer midtones"},
    {"texture", "more texture", "smoother texture"},
    {"dehaze", "less haze", "a soft haze"},
    {"sharpness", "sharper detail", nullptr},
    {"vignette", "a brighter edge", "a darker vignette"},
    {"grain", "added grain", nullptr},
    {"hueShift", "a hue shift", "a hue shift"},
};

}  // namespace

// A delta of zero would count as falling, but summary() passes only changes above the threshold.
std::optional<QString> phrase(const QString &name, double delta) {
  const bool rising = delta > 0;
  for (const Words &words : exactWords) {
    if (name != QLatin1String(words.name)) continue;
    // A table match is final: less grain has no words and does not go on to the patterns below.
    const char *text = rising ? words.rising : words.falling;
    return text ? std::optional(QString::fromLatin1(text)) : std::nullopt;
  }
  if (name.startsWith(QLatin1String("hsl"))) return QStringLiteral("a colour-mix tweak");
  // The plain "tint" was answered by the table, so this catches longer names: "shadowTint" at +0.2
  // gives "warmer toning".
  const QString lower = name.toLower();
  if (name.startsWith(QLatin1String("grade")) || lower.contains(QLatin1String("tint")) ||
      lower.contains(QLatin1String("tone")))
    return rising ? QStringLiteral("warmer toning") : QStringLiteral("cooler toning");
  return std::nullopt;
}

std::optional<QString> summary(const bridge::Recipe &base, const bridge::Recipe &proposed, qsizetype limit) {
  // Names from both sides are needed because a missing parameter counts as 0: exposure 0.5 in the
  // base and absent from the proposal is a change of -0.5, "darker exposure".
  QSet<QString> names;
  for (auto it = base.cbegin(); it != base.cend(); ++it) names.insert(it.key());
  for (auto it = proposed.cbegin(); it != proposed.cend(); ++it) names.insert(it.key());
  QList<Change> changes;
  for (const QString &name : names) {
    const double delta = proposed.value(name, 0) - base.value(name, 0);
    // A change that is not a number fails the comparison and is dropped.
    if (std::abs(delta) > threshold) changes.append({name, delta});
  }
  // The set has no fixed order, so the name breaks ties and the same edit gives the same sentence
  // each time.
  std::sort(changes.begin(), changes.end(), [](const Change &a, const Change &b) {
    const double sa = std::abs(a.delta), sb = std::abs(b.delta);
    return sa != sb ? sa > sb : a.name < b.name;
  });
  QStringList phrases;
  for (qsizetype i = 0; i < std::min(limit, changes.size()); ++i)
    if (const auto words = phrase(changes[i].name, changes[i].delta)) phrases.append(*words);
  if (phrases.isEmpty()) return std::nullopt;
  QString &first = phrases.first();
  first = first.left(1).toUpper() + first.mid(1);
  return phrases.join(QStringLiteral(", ")) + QLatin1Char('.');
}

}  // namespace vornel::presets::EditNarration
