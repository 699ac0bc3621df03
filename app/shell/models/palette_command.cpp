/*
 * Reads palette commands from their live menu actions and filters them for a query. paletteResults
 * drops commands whose action is gone, matches the words, then sorts what is left by current
 * title.
 */
#include "shell/models/palette_command.h"

#include "basics/gui/key_sequence.h"

#include <QAction>
#include <QCollator>
#include <QRegularExpression>

#include <algorithm>

namespace vornel::shell {

// The QPointer turns null when the menu deletes its action, and the title is then empty.
QString PaletteCommand::title() const { return action ? action->text() : QString(); }

QString PaletteCommand::shortcut() const { return action ? shortcutLabel(action->shortcut()) : QString(); }

QList<PaletteCommand> paletteResults(const QList<PaletteCommand> &commands, const QString &query) {
  static const QRegularExpression whitespace(QStringLiteral("\\s+"));
  // Skipping empty parts ignores surrounding spaces; a blank query leaves no tokens, and all_of
  // over none is true.
  const QStringList tokens = query.toLower().split(whitespace, Qt::SkipEmptyParts);
  QList<PaletteCommand> results;
  for (const PaletteCommand &command : commands) {
    if (!command.action) continue;
    const QString text = (command.path + QLatin1Char(' ') + command.title()).toLower();
    // Tokens match anywhere, even inside a word: "exp file" finds "Export" under the "File" menu.
    if (std::all_of(tokens.begin(), tokens.end(), [&](const QString &token) { return text.contains(token); })) {
      results.append(command);
    }
  }
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(results.begin(), results.end(), [&](const PaletteCommand &a, const PaletteCommand &b) {
    return collator.compare(a.title(), b.title()) < 0;
  });
  return results;
}

}  // namespace vornel::shell
