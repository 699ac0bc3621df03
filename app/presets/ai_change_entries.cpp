/*
 * Compares two recipes and turns the largest differences into labelled, signed entries for
 * display. changedParams gathers the names, filters and ranks the differences, then looks up
 * labels and formats only the entries that are kept. sectionsLeadingTo separately maps a display
 * group to the sections that contain it.
 */
#include "presets/ai_change_entries.h"

#include <QSet>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>

namespace vornel::presets {

namespace {

// "%+.2f" with a point whatever the user's locale.
QString signedDelta(double delta) {
  // snprintf follows the C locale: 12.5 may come out as "+12,50", and the replacement below turns
  // it into "+12.50".
  char text[64];
  std::snprintf(text, sizeof text, "%+.2f", delta);
  QString written = QString::fromLatin1(text);
  const char *point = std::localeconv()->decimal_point;
  if (point && point[0] != '.' && point[0] != '\0') written.replace(QLatin1Char(point[0]), QLatin1Char('.'));
  return written;
}

}  // namespace

QList<AIChangeEntry> changedParams(const bridge::Recipe &base, const bridge::Recipe &proposed,
                                   const std::optional<bridge::RecipeContract> &contract) {
  // Names come from both recipes, so a parameter present on one side only is compared too, with 0
  // standing in for the absent value.
  QSet<QString> names;
  for (auto it = base.cbegin(); it != base.cend(); ++it) names.insert(it.key());
  for (auto it = proposed.cbegin(); it != proposed.cend(); ++it) names.insert(it.key());
  names.remove(QStringLiteral("temperature"));
  names.remove(QStringLiteral("tint"));
  QList<std::pair<QString, double>> changes;
  for (const QString &name : names) {
    const double delta = proposed.value(name, 0) - base.value(name, 0);
    // A NaN difference fails this test as well, which keeps it out of the sort, where it would
    // break the ordering.
    if (std::abs(delta) > 0.02) changes.append({name, delta});
  }
  // Set iteration order can vary between runs, so ties need the name to give a repeatable list.
  // Changes of -15 and +0.5 sort in that order, since only the size counts.
  std::sort(changes.begin(), changes.end(), [](const auto &a, const auto &b) {
    const double sa = std::abs(a.second), sb = std::abs(b.second);
    return sa != sb ? sa > sb : a.first < b.first;
  });
  QList<AIChangeEntry> entries;
  for (qsizetype i = 0; i < std::min(maxChangeEntries, changes.size()); ++i) {
    const auto &[name, delta] = changes[i];
    QString label = name;
    if (contract) {
      const auto spec = std::find_if(contract->parameters.cbegin(), contract->parameters.cend(),
                                     [&wanted = name](const bridge::ParamSpec &p) { return p.name == wanted; });
      if (spec != contract->parameters.cend()) label = spec->label;
    }
    entries.append({name, label, signedDelta(delta), delta > 0});
  }
  return entries;
}

// The outer section comes first. A group without a case here is taken as a section of its own, so
// "Light" gives just "Light".
QStringList sectionsLeadingTo(const QString &displayGroup) {
  if (displayGroup == QLatin1String("Curve")) return {QStringLiteral("Light"), QStringLiteral("Tone Curve")};
  if (displayGroup == QLatin1String("Color Mix")) return {QStringLiteral("Color"), QStringLiteral("Color Mix")};
  if (displayGroup == QLatin1String("Grading")) return {QStringLiteral("Color"), QStringLiteral("Grading")};
  if (displayGroup == QLatin1String("Calibration")) return {QStringLiteral("Color"), QStringLiteral("Calibration")};
  if (displayGroup == QLatin1String("Lens")) return {QStringLiteral("Optics")};
  return {displayGroup};
}

}  // namespace vornel::presets
