/*
 * Decides how the prompt area behaves from arguments alone: no function here keeps state, so the
 * caller holds the recall position and passes it back in. The longest one compares two recipes and
 * names the setting that differs most, using the contract both for a stable order and for the
 * label.
 */
#include "develop/ai_prompt_zone.h"

#include <QSet>

#include <cmath>

namespace vornel::develop {

QString trimmedAIPrompt(const QString &prompt) { return prompt.trimmed(); }

bool aiZoneExpanded(const AIZoneInputs &inputs) {
  return inputs.open || inputs.fieldFocused || !trimmedAIPrompt(inputs.prompt).isEmpty() || inputs.running ||
         inputs.done;
}

std::optional<PromptRecall> recallPrompt(const QStringList &history, std::optional<int> index, bool older) {
  const int count = static_cast<int>(history.size());
  if (count == 0) return std::nullopt;
  // With three entries, older from no index gives 2, then 1, 0 and 0 again; newer from 2 gives 3,
  // the empty field, and stays there.
  int position = 0;
  if (!index)
    position = older ? count - 1 : count;
  else
    position = older ? std::max(*index - 1, 0) : std::min(*index + 1, count);
  return PromptRecall{position, position < count ? history[position] : QString()};
}

std::optional<QString> dominantParameterLabel(const bridge::Recipe &base, const bridge::Recipe &proposed,
                                              const std::optional<bridge::RecipeContract> &contract) {
  // Keys in the contract's order, then the others by name, so that equal
  // changes always pick the same key.
  QStringList keys;
  QSet<QString> seen;
  const auto consider = [&](const QString &key) {
    if (key == QLatin1String("temperature") || key == QLatin1String("tint") || seen.contains(key)) return;
    if (!base.contains(key) && !proposed.contains(key)) return;
    seen.insert(key);
    keys.append(key);
  };
  if (contract)
    for (const bridge::ParamSpec &spec : contract->parameters) consider(spec.name);
  QStringList rest;
  for (auto it = base.cbegin(); it != base.cend(); ++it) rest.append(it.key());
  for (auto it = proposed.cbegin(); it != proposed.cend(); ++it) rest.append(it.key());
  rest.sort();
  for (const QString &key : rest) consider(key);

  std::optional<QString> dominant;
  double largest = 0;
  for (const QString &key : keys) {
    // A key absent from one recipe counts as 0 there, so adding or removing a setting of 0.3 is a
    // change of 0.3.
    const double delta = std::abs(proposed.value(key, 0) - base.value(key, 0));
    // Strictly greater, so of equal changes the first key in the order wins.
    if (delta > 0.02 && delta > largest) {
      largest = delta;
      dominant = key;
    }
  }
  // When the winner is not in the contract the answer is nothing, not the runner-up.
  if (!dominant || !contract) return std::nullopt;
  for (const bridge::ParamSpec &spec : contract->parameters)
    if (spec.name == *dominant) return spec.label;
  return std::nullopt;
}

QString aiPromptPlaceholder(bool done, bool aiNotSetUp) {
  if (aiNotSetUp) return QStringLiteral("AI isn't set up on this computer");
  return done ? QStringLiteral("Refine this edit…") : QStringLiteral("Describe an edit…");
}

std::optional<AIQuotaMeter> aiQuotaMeter(qint64 remaining, qint64 limit) {
  if (remaining < 0) return std::nullopt;
  const qint64 effectiveLimit = limit >= 1 ? limit : 5;
  // A fifth of the limit, at least 1: a limit of 20 is low from 4 down, a limit of 3 from 1, and a
  // limit of 0 is taken as 5, low from 1.
  const qint64 threshold = effectiveLimit < 5 ? 1 : effectiveLimit / 5;
  return AIQuotaMeter{remaining, effectiveLimit, remaining <= threshold, QStringLiteral("%1 left").arg(remaining),
                      QStringLiteral("%1 of %2 free AI presets left this month").arg(remaining).arg(effectiveLimit)};
}

}  // namespace vornel::develop
