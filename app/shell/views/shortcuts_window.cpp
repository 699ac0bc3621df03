/*
 * Lays out the whole shortcut reference once, in the constructor, from the groups that
 * shortcutGroups() returns. It goes over them twice: keysWidth() first finds one width for all the
 * keys, then the main loop builds a titled block per group with a keys label and a description in
 * each row. Nothing is updated afterwards, so the sheet shows the shortcuts as they were when the
 * window was made.
 */
#include "shell/views/shortcuts_window.h"

#include "kit/views/collapsible_section.h"
#include "kit/views/theme.h"
#include "kit/views/themed_label.h"
#include "shell/models/shortcut_sheet.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace vornel::shell {

namespace {

using kit::Theme;

// The keys column: 96 wide, or the longest keys text when that is wider
// (desktop key names are longer than glyphs).
int keysWidth() {
  // The same font as the keys labels below; measuring with another would give a width that cuts
  // them off. A longest text of 130 gives 130, one of 70 leaves the 96.
  const QFontMetrics metrics(Theme::keyCap());
  int widest = ShortcutsWindow::keysColumnWidth;
  for (const ShortcutGroup &group : shortcutGroups())
    for (const ShortcutRow &row : group.rows) widest = std::max(widest, metrics.horizontalAdvance(row.keys));
  return widest;
}

}  // namespace

ShortcutsWindow::ShortcutsWindow(QWidget *parent) : QScrollArea(parent) {
  setObjectName(QStringLiteral("shortcuts"));
  setFixedSize(windowWidth, windowHeight);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The policy only hides the bar: the wheel still scrolls the sheet.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(true);

  // Made without a parent; setWidget at the end hands it to the scroll area, which then owns it
  // and the labels in it.
  auto *sheet = new QWidget;
  sheet->setObjectName(QStringLiteral("shortcuts.sheet"));
  sheet->setAutoFillBackground(true);
  QPalette stage = sheet->palette();
  stage.setColor(QPalette::Window, Theme::stage());
  sheet->setPalette(stage);
  setPalette(stage);

  auto *column = new QVBoxLayout(sheet);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(18);
  column->addWidget(
      kit::themedLabel(QStringLiteral("Keyboard Shortcuts"), Theme::fraunces(20, 420), Theme::textPrimary(), sheet));
  QLabel *note = kit::themedLabel(
      QStringLiteral("Single-key tools fire when the window is focused and you are not typing in a field."),
      Theme::caption(), Theme::textTertiary(), sheet);
  note->setWordWrap(true);
  column->addWidget(note);

  // Taken once across all groups, so the descriptions line up from one block to the next.
  const int width = keysWidth();
  for (const ShortcutGroup &group : shortcutGroups()) {
    auto *block = new QVBoxLayout;
    block->setSpacing(6);
    block->addWidget(new kit::SectionLabel(group.title, sheet));
    for (const ShortcutRow &row : group.rows) {
      auto *line = new QHBoxLayout;
      line->setSpacing(12);
      QLabel *keys = kit::themedLabel(row.keys, Theme::keyCap(), Theme::accent(), sheet);
      keys->setObjectName(QStringLiteral("shortcuts.keys"));
      keys->setFixedWidth(width);
      QLabel *label = kit::themedLabel(row.label, Theme::body(), Theme::textSecondary(), sheet);
      label->setObjectName(QStringLiteral("shortcuts.label"));
      // The window's width is fixed: a long label wraps rather than runs out.
      label->setWordWrap(true);
      // The description takes all the remaining width: 420 less 48 of margins, 96 of keys and 12
      // of spacing leaves 264. Top alignment keeps the keys beside the first line when it wraps.
      line->addWidget(keys, 0, Qt::AlignTop);
      line->addWidget(label, 1, Qt::AlignTop);
      block->addLayout(line);
    }
    column->addLayout(block);
  }
  column->addStretch(1);
  setWidget(sheet);
}

}  // namespace vornel::shell
