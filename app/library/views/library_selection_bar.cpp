/*
 * Builds a horizontal bar whose buttons hand their work straight to the library store and keep no
 * selection of their own. Pick, Reject and the rating menu share one store call, each filling in
 * just the half it sets, while the preset menu and the sync button call the store separately. What
 * the bar displays is pulled from the store in refresh(), which runs at the end of construction
 * and whenever the session's photo path changes.
 */
#include "library/views/library_selection_bar.h"

#include "kit/views/theme.h"
#include "library/store/library_pane_state.h"
#include "library/store/library_store.h"
#include "library/views/apply_preset_menu.h"
#include "session/edit_session.h"
#include "kit/gui/symbol_icon.h"
#include "presets/preset_store.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace vornel::library {

using kit::Theme;

namespace {

QPushButton *barButton(const QString &title, const QString &symbol, QWidget *parent) {
  auto *button = new QPushButton(kit::symbolIcon(symbol), title, parent);
  button->setFont(Theme::caption());
  return button;
}

}  // namespace

LibrarySelectionBar::LibrarySelectionBar(LibraryStore &store, QWidget *parent) : ChromeBar(parent), store_(store) {
  setObjectName(QStringLiteral("library.selectionBar"));
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(int(Theme::padWindow), int(Theme::padInner), int(Theme::padWindow), int(Theme::padInner));
  row->setSpacing(int(Theme::padInner));

  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("library.selectionBar.count"));
  count_->setFont(Theme::label());
  // QWidget::palette() hands out a const reference, so the colour is changed on a copy and set
  // back.
  QPalette palette = count_->palette();
  palette.setColor(QPalette::WindowText, Theme::textPrimary());
  count_->setPalette(palette);
  // Reserves room for the count so that the buttons beside it do not shift while the text stays
  // within 72 px, as when 9 becomes 10.
  count_->setMinimumWidth(72);
  row->addWidget(count_);
  row->addWidget(verticalDivider(this));

  QPushButton *pick = barButton(QStringLiteral("Pick"), QStringLiteral("flag.fill"), this);
  // The rating is passed as nullopt rather than 0, because 0 is a value of its own: the Unrated
  // entry below sends it.
  connect(pick, &QPushButton::clicked, this, [this] { store_.setCullForContext(std::nullopt, CullFlag::pick); });
  row->addWidget(pick);
  QPushButton *reject = barButton(QStringLiteral("Reject"), QStringLiteral("xmark"), this);
  connect(reject, &QPushButton::clicked, this, [this] { store_.setCullForContext(std::nullopt, CullFlag::reject); });
  row->addWidget(reject);

  QPushButton *rating = barButton(QStringLiteral("Rating"), QStringLiteral("star"), this);
  auto *ratings = new QMenu(rating);
  ratings->addAction(QStringLiteral("Unrated"), this, [this] { store_.setCullForContext(0, std::nullopt); });
  ratings->addSeparator();
  // The range includes maxRating. Each label is n stars, so n = 3 gives three of them, and n is
  // captured by value because the loop has long ended when an action fires.
  for (int n = 1; n <= PhotoCullState::maxRating; ++n)
    ratings->addAction(QString(n, QChar(0x2605)), this, [this, n] { store_.setCullForContext(n, std::nullopt); });
  // With a menu set, a press opens it, so this button needs no clicked handler; the actions do the
  // work.
  rating->setMenu(ratings);
  row->addWidget(rating);

  QPushButton *preset = barButton(QStringLiteral("Apply Preset"), QStringLiteral("square.stack"), this);
  preset->setObjectName(QStringLiteral("library.selectionBar.applyPreset"));
  auto *presets = new QMenu(preset);
  // Filled as it opens: a preset saved a moment ago is listed too.
  connect(presets, &QMenu::aboutToShow, this, [this, presets] {
    // Both lists are read from the store at each opening, and the chosen preset comes back through
    // the callback, so the bar holds no preset list that could go stale.
    fillApplyPresetMenu(*presets, store_.presetStore().assets(), store_.presets(),
                        [this](const bridge::PresetInfo &chosen) { store_.applyPresetToGridSelection(chosen); });
  });
  preset->setMenu(presets);
  row->addWidget(preset);

  // The expanding spacer takes the free width and so holds the sync button at the right end.
  row->addItem(new QSpacerItem(int(Theme::padInner), 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
  sync_ = new QPushButton(QStringLiteral("Sync Settings\u2026"), this);
  sync_->setObjectName(QStringLiteral("library.selectionBar.sync"));
  sync_->setFont(Theme::caption());
  connect(sync_, &QPushButton::clicked, this, [this] { store_.presentSyncSettingsScope(); });
  row->addWidget(sync_);
  // This is the one signal the bar follows by itself. After a change of selection alone, the count
  // is brought up to date by a call to refresh().
  connect(&store_.session(), &session::EditSession::photoPathChanged, this, &LibrarySelectionBar::refresh);
  // Has to come after count_ and sync_ are created, since refresh() uses both.
  refresh();
}

void LibrarySelectionBar::refresh() {
  count_->setText(selectionCountText(store_.gridSelections().size()));
  sync_->setEnabled(store_.canSyncSettings());
}

}  // namespace vornel::library
