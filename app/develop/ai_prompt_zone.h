#pragma once

// The rules of the Develop bench's AI prompt zone: when it is expanded, the
// prompt it sends, the recall of earlier prompts, the parameter the "Less"
// refinement names, and the allowance meter.

#include "document/recipe.h"
#include "bridge/recipe_contract.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vornel::develop {

// The quick-start prompts, in order.
inline const QStringList aiQuickStartPrompts{QStringLiteral("Warmer"), QStringLiteral("Cooler tones"),
                                             QStringLiteral("More cinematic"), QStringLiteral("Higher contrast"),
                                             QStringLiteral("Moodier shadows")};

// The prompt as sent: white space at both ends removed, line breaks
// included, so a pasted run of blank lines is no prompt.
QString trimmedAIPrompt(const QString &prompt);

struct AIZoneInputs {
  bool open = false;
  bool fieldFocused = false;
  QString prompt{};
  bool running = false;
  bool done = false;
};
bool aiZoneExpanded(const AIZoneInputs &inputs);

// One recall step through the prompt history (oldest first): the new
// position (the history's size stands for the empty field after the newest)
// and the text it shows; nothing with an empty history.
struct PromptRecall {
  int index;
  QString text;
};
std::optional<PromptRecall> recallPrompt(const QStringList &history, std::optional<int> index, bool older);

// The label of the parameter a proposal changed most (more than 0.02, white
// balance aside); nothing when that parameter is not in the contract.
std::optional<QString> dominantParameterLabel(const bridge::Recipe &base, const bridge::Recipe &proposed,
                                              const std::optional<bridge::RecipeContract> &contract);

// The field's placeholder: a refinement once a run is done, an edit
// otherwise; while the service of this computer has no AI server, that.
QString aiPromptPlaceholder(bool done, bool aiNotSetUp);

struct AIQuotaMeter {
  qint64 remaining;
  qint64 limit;
  bool low;
  QString text;     // "3 left"
  QString toolTip;  // "3 of 5 free AI presets left this month"
};
// Nothing while the allowance is unknown (a negative remaining count).
std::optional<AIQuotaMeter> aiQuotaMeter(qint64 remaining, qint64 limit);

}  // namespace vornel::develop
