/*
 * Builds the presets drawer and keeps it in step with the session, the preset store and the stored
 * layout. A search, a store change or a layout change rebuilds the whole list, while a document
 * change only moves the active mark. Entries call the session to apply or preview, and user
 * presets also get a menu that edits the store. Pictures arrive asynchronously and are matched to
 * a run number, which every photo change, load and hide raises, so late answers are dropped.
 * Entries are recorded in display order, and the tab order, focus restoring and picture updates
 * all work from that record.
 */
#include "presets/views/presets_drawer_view.h"

#include "kit/views/collapsible_section.h"
#include "kit/views/divider.h"
#include "kit/views/segmented_well.h"
#include "kit/views/strength_row.h"
#include "kit/views/text_colour.h"
#include "kit/views/text_lines.h"
#include "kit/views/theme.h"
#include "presets/drawer_rules.h"
#include "presets/drawer_sections.h"
#include "presets/preset_exchange.h"
#include "presets/preset_lore.h"
#include "presets/preset_store.h"
#include "presets/views/preset_row.h"
#include "presets/views/preset_thumbnail.h"
#include "presets/views/tile_grid.h"
#include "kit/future_result.h"
#include "session/edit_session.h"
#include "basics/app_defaults.h"
#include "basics/app_storage_keys.h"
#include "kit/gui/symbol_icon.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace vornel::presets {

using kit::Theme;

namespace {

constexpr int drawerSidePadding = 14;
constexpr int headerPadding = 10;
constexpr int searchPadding = 8;
constexpr int listSpacing = 12;
constexpr int footerSpacing = 8;
constexpr int layoutSwitchWidth = 58;
constexpr int gridGap = 8;
constexpr int rowGap = 1;
constexpr int loreMinimumHeight = 30;
constexpr int loreMaximumLines = 2;
constexpr int strengthPadding = 2;

const QFont &categoryFont() {
  static const QFont font = Theme::fraunces(14, 460);
  return font;
}

// Empty margins passed here matter too: they replace the margins the style would otherwise give a
// new layout.
QVBoxLayout *column(QWidget *widget, QMargins margins, int spacing) {
  auto *layout = new QVBoxLayout(widget);
  layout->setContentsMargins(margins);
  layout->setSpacing(spacing);
  return layout;
}

}  // namespace

PresetsDrawerView::PresetsDrawerView(session::EditSession &session, PresetStore &store, shell::AppDefaults &settings,
                                     Sources sources, PresetDrawerDialogs dialogs, QWidget *parent)
    : QWidget(parent),
      session_(session),
      store_(store),
      settings_(&settings),
      sources_(std::move(sources)),
      dialogs_(std::move(dialogs)) {
  setObjectName(QStringLiteral("develop.presets.drawer"));
  QVBoxLayout *layout = column(this, {}, 0);
  layout->addWidget(makeHeader());
  layout->addWidget(new kit::Divider(0, this));

  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("develop.presets.search"));
  search_->setPlaceholderText(QStringLiteral("Search presets"));
  search_->setClearButtonEnabled(true);
  auto *searchBox = new QWidget(this);
  column(searchBox, QMargins(drawerSidePadding, searchPadding, drawerSidePadding, searchPadding), 0)
      ->addWidget(search_);
  layout->addWidget(searchBox);

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("develop.presets.list"));
  scroll_->setFrameShape(QFrame::NoFrame);
  // The content takes the viewport's width, so rows and tiles follow the drawer's width; only its
  // height scrolls.
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The area and its viewport are separate widgets that each fill a background, so both have to be
  // cleared for the drawer's own to show through.
  for (QWidget *clear : {static_cast<QWidget *>(scroll_), scroll_->viewport()}) {
    clear->setAutoFillBackground(false);
    clear->setAttribute(Qt::WA_NoSystemBackground);
  }
  // The entries take the focus, not the list around them.
  scroll_->setFocusPolicy(Qt::NoFocus);
  // Needed by eventFilter(), which ends the preview when the pointer leaves the list.
  scroll_->viewport()->installEventFilter(this);
  layout->addWidget(scroll_, 1);
  layout->addWidget(new kit::Divider(0, this));
  layout->addWidget(makeFooter());

  // This signal also fires when the text is changed by code, and hideEvent() counts on that when
  // it clears the search.
  connect(search_, &QLineEdit::textChanged, this, &PresetsDrawerView::rebuildList);
  connect(&store_, &PresetStore::assetsChanged, this, &PresetsDrawerView::rebuildList);
  // Choosing a layout in the switch only writes the setting; the switch, its tooltip and the list
  // all follow from here, as they do when the setting is changed elsewhere.
  connect(&settings, &shell::AppDefaults::changed, this, [this](const QString &key) {
    if (key != shell::AppStorageKeys::presetBrowseLayout) return;
    layoutSwitch_->refresh();
    layoutSwitch_->setToolTip(layoutHelpTag(storedLayout()));
    rebuildList();
  });
  // Only the marks are refreshed. A rebuild at this point would replace the entry under the
  // pointer each time the document changes.
  connect(&session_, &session::EditSession::docChanged, this, &PresetsDrawerView::refreshActive);
  connect(&session_, &session::EditSession::activePresetTargetChanged, this, &PresetsDrawerView::refreshFooter);
  connect(&session_, &session::EditSession::presetStrengthChanged, this, &PresetsDrawerView::refreshFooter);
  connect(&session_, &session::EditSession::photoIdChanged, this, [this] {
    refreshFooter();
    // An opening photo's id comes first, its path and document after it:
    // its pictures are asked for once the open has finished, never of the
    // photo before it. Answers still on their way are for that photo.
    ++previewRun_;
    QMetaObject::invokeMethod(
        this,
        [this] {
          // A hidden drawer asks for nothing, since showEvent() loads the pictures when it
          // appears.
          if (isVisible()) loadPreviews();
        },
        Qt::QueuedConnection);
  });
  rebuildList();
  refreshFooter();
}

// Falls back to the grid once the settings object is gone.
QString PresetsDrawerView::storedLayout() const {
  return settings_ ? settings_->text(shell::AppStorageKeys::presetBrowseLayout) : storedText(BrowseLayout::Grid);
}

QWidget *PresetsDrawerView::makeHeader() {
  auto *header = new QWidget(this);
  auto *row = new QHBoxLayout(header);
  row->setContentsMargins(drawerSidePadding, headerPadding, drawerSidePadding, headerPadding);

  auto *title = new QLabel(QStringLiteral("Presets"), header);
  title->setFont(Theme::fraunces(16));
  kit::setTextColour(*title, Theme::textPrimary());
  row->addWidget(title);
  row->addStretch(1);

  const QPointer<shell::AppDefaults> settings = settings_;
  // The switch holds no layout of its own: it reads through storedLayout() and writes to the
  // settings through a guarded pointer.
  layoutSwitch_ = new kit::SegmentedWell(
      {{QStringLiteral("Thumbnail grid"), storedText(BrowseLayout::Grid)},
       {QStringLiteral("Compact list"), storedText(BrowseLayout::List)}},
      kit::Binding<QVariant>{[this] { return QVariant(storedLayout()); },
                             [settings](const QVariant &value) {
                               if (settings)
                                 settings->setValue(shell::AppStorageKeys::presetBrowseLayout, value.toString());
                             }},
      kit::SegmentedWell::Scale::Micro, std::nullopt,
      [](const QVariant &value) {
        return value.toString() == storedText(BrowseLayout::Grid) ? QStringLiteral("square.grid.2x2")
                                                                  : QStringLiteral("list.bullet");
      },
      header);
  layoutSwitch_->setObjectName(QStringLiteral("develop.presets.layout"));
  layoutSwitch_->setAccessibleName(QStringLiteral("Preset layout"));
  layoutSwitch_->setFixedWidth(layoutSwitchWidth);
  layoutSwitch_->fillWidth();
  layoutSwitch_->setToolTip(layoutHelpTag(storedLayout()));
  row->addWidget(layoutSwitch_);

  close_ = new QToolButton(header);
  close_->setObjectName(QStringLiteral("develop.presets.close"));
  close_->setAutoRaise(true);
  close_->setIcon(kit::symbolIcon(QStringLiteral("xmark"), Theme::textTertiary()));
  // The icon is sized by the font's line height, so it grows and shrinks with the header's text.
  const int side = QFontMetrics(Theme::captionStrong()).height();
  close_->setIconSize(QSize(side, side));
  close_->setToolTip(QStringLiteral("Close presets"));
  close_->setAccessibleName(QStringLiteral("Close presets"));
  connect(close_, &QToolButton::clicked, this, [this] { session_.togglePresets(); });
  row->addWidget(close_);
  return header;
}

QWidget *PresetsDrawerView::makeFooter() {
  auto *footer = new QWidget(this);
  QVBoxLayout *layout =
      column(footer, QMargins(drawerSidePadding, headerPadding, drawerSidePadding, headerPadding), footerSpacing);

  lore_ = new QLabel(footer);
  lore_->setObjectName(QStringLiteral("develop.presets.lore"));
  lore_->setFont(Theme::footnote());
  kit::setTextColour(*lore_, Theme::textTertiary());
  lore_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Keeps the block at least this tall, so that a one-line text does not pull the strength row up
  // as far as its own height would.
  lore_->setMinimumHeight(loreMinimumHeight);
  // The lines are broken here, so the label's width follows the drawer's.
  lore_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  layout->addWidget(lore_);

  const QPointer<session::EditSession> session(&session_);
  strengthRow_ = new kit::StrengthRow(QStringLiteral("Strength"),
                                      kit::ValueBinding{[session] { return session ? session->presetStrength() : 1.0; },
                                                        [session](double value) {
                                                          if (session) session->applyPresetStrength(value);
                                                        }},
                                      footer);
  strengthRow_->setObjectName(QStringLiteral("develop.presets.strength"));
  strengthRow_->setContentsMargins(strengthPadding, 0, strengthPadding, 0);
  strengthRow_->title()->setFont(Theme::caption());
  kit::setTextColour(*strengthRow_->title(), Theme::textTertiary());
  layout->addWidget(strengthRow_);

  save_ = new QPushButton(kit::symbolIcon(QStringLiteral("square.and.arrow.down")),
                          QStringLiteral("Save Current as Preset\u2026"), footer);
  save_->setObjectName(QStringLiteral("develop.presets.save"));
  save_->setFont(Theme::caption());
  save_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // With no callback to run, the button is left out altogether. Where it is shown, refreshFooter()
  // enables it only while a photo is open.
  save_->setVisible(bool(sources_.saveCurrentAsPreset));
  connect(save_, &QPushButton::clicked, this, [this] {
    if (sources_.saveCurrentAsPreset) sources_.saveCurrentAsPreset();
  });
  layout->addWidget(save_);

  auto *library = new QToolButton(footer);
  library->setObjectName(QStringLiteral("develop.presets.library"));
  library->setText(QStringLiteral("Preset Library"));
  library->setFont(Theme::caption());
  library->setPopupMode(QToolButton::InstantPopup);
  library->setAutoRaise(true);
  libraryMenu_ = new QMenu(library);
  libraryMenu_->addAction(QStringLiteral("Import Presets\u2026"), this, &PresetsDrawerView::importPresets);
  libraryMenu_->addAction(QStringLiteral("Export My Presets\u2026"), this, &PresetsDrawerView::exportPresets);
  library->setMenu(libraryMenu_);
  layout->addWidget(library, 0, Qt::AlignLeft);
  return footer;
}

// Lore and strength describe the active preset and are hidden when there is none. The save button
// depends on the photo alone, so it is updated in either case.
void PresetsDrawerView::refreshFooter() {
  const std::optional<bridge::PresetInfo> &active = session_.activePresetTarget();
  lore_->setVisible(active.has_value());
  strengthRow_->setVisible(active.has_value());
  if (active) {
    // The accessible name holds the unbroken sentence, from which showLore() makes the wrapped
    // text. It therefore has to be set before that call.
    lore_->setAccessibleName(PresetLore::line(active->name));
    lore_->setToolTip(lore_->accessibleName());
    showLore();
    strengthRow_->refresh();
  }
  save_->setEnabled(session_.photoId().has_value());
}

// In display order, leaving out entries that have been deleted since they were recorded.
QList<PresetEntry *> PresetsDrawerView::entries() const {
  QList<PresetEntry *> out;
  for (const Listed &listed : listed_)
    if (listed.entry) out.append(listed.entry);
  return out;
}

// Creates one entry and appends it to the record, so the order of calls must be the order on
// screen. The label is only what is shown; applying and marking go by the preset itself, which is
// how "Original" can stand for the none preset. The key identifies the entry across rebuilds and
// defaults to the preset's name.
PresetEntry *PresetsDrawerView::makeEntry(const bridge::PresetInfo &preset, const QString &label, bool grid,
                                          const QImage &image, const QString &key) {
  const QPointer<session::EditSession> session(&session_);
  // The callbacks hold their own copy of the preset and a guarded session pointer, so they depend
  // neither on the list they were built from nor on the session outliving them.
  PresetEntry::Actions actions{
      [session, preset] {
        if (session) session->applyPreset(preset);
      },
      [session, preset] {
        if (session) session->peekPreset(preset);
      },
      [session, name = preset.name] {
        if (session) session->endPeek(name);
      },
  };
  const bool active = session_.doc().selectedPreset == preset.name;
  const QString tooltip = PresetLore::line(preset.name);
  PresetEntry *entry = grid ? static_cast<PresetEntry *>(new PresetThumbnail(label, image, active, tooltip, actions))
                            : static_cast<PresetEntry *>(new PresetRow(label, active, tooltip, actions));
  listed_.append({entry, preset.name, key.isEmpty() ? preset.name : key});
  return entry;
}

// Replaces the content in a fixed order: note the focused entry, empty the record, build the new
// entries, swap the content, chain the tabs, and restore the focus. The old focus must be read
// first, because clearing the record loses its key and position.
void PresetsDrawerView::rebuildList() {
  // An entry holding the keyboard focus keeps it through the rebuild: the
  // same preset's new entry takes it, or, when that preset is gone, the
  // entry now in its place.
  qsizetype focused = -1;
  for (qsizetype i = 0; i < listed_.size(); ++i)
    if (listed_[i].entry && listed_[i].entry == window()->focusWidget()) focused = i;
  const QString focusedKey = focused >= 0 ? listed_[focused].key : QString();
  listed_.clear();
  const bool grid = browseLayout(storedLayout()) == BrowseLayout::Grid;
  auto *content = new QWidget;
  content->setObjectName(QStringLiteral("develop.presets.content"));
  content->setAutoFillBackground(false);
  QVBoxLayout *layout = column(
      content, QMargins(drawerSidePadding, drawerSidePadding, drawerSidePadding, drawerSidePadding), listSpacing);

  // Built ahead of the sections, so it stays at the top whatever the search text filters out.
  PresetEntry *original = makeEntry(nonePreset(), QStringLiteral("Original"), grid, originalImage_);
  original->setObjectName(QStringLiteral("develop.presets.original"));
  layout->addWidget(original);

  const QList<bridge::PresetInfo> builtIns = sources_.builtIns ? sources_.builtIns() : QList<bridge::PresetInfo>{};
  for (const DrawerSection &section : drawerSections(store_.assets(), builtIns, search_->text())) {
    // The layout setting affects built-in presets only; the user's own sections are made of rows
    // in either layout.
    QWidget *body = section.kind == DrawerSection::Kind::BuiltIn ? makeBuiltInEntries(section.presets, grid)
                                                                 : makeAssetRows(section.assets);
    kit::CollapsibleSection::Options options;
    options.storageKey = section.storageKey;
    options.titleFont = categoryFont();
    options.uppercased = false;
    layout->addWidget(new kit::CollapsibleSection(section.title, body, std::move(options)));
  }
  // Takes up the spare height, so a short list stays at the top instead of spreading out.
  layout->addStretch(1);
  // A row's menu, the row under it and the rest of the old content may be
  // inside their own events (the menu's action changed the list): they
  // leave the list at once and are deleted on the next turn. A pointer
  // resting on an entry has already ended its preview through the list's
  // own leave.
  if (QWidget *old = scroll_->takeWidget()) old->deleteLater();
  scroll_->setWidget(content);
  // Only now, because setTabOrder() needs both widgets in the same window, and the new content has
  // no parent until the scroll area takes it.
  chainEntries();
  if (focused < 0 || listed_.isEmpty()) return;
  // The position is the fallback and a matching key overrides it. If the entry at 4 of 5 is
  // deleted, min(4, 3) picks the new last one; if the entry at 2 goes, 2 is now the one that
  // followed it.
  qsizetype refocus = std::min(focused, listed_.size() - 1);
  for (qsizetype i = 0; i < listed_.size(); ++i)
    if (listed_[i].key == focusedKey) refocus = i;
  // Not into a folded section.
  if (listed_[refocus].entry->isVisibleTo(content)) listed_[refocus].entry->setFocus(Qt::OtherFocusReason);
}

// Links the search field to the first entry and each entry to the next. Tab follows this chain,
// and so do the entries' Up and Down keys, which is why it is laid anew after every rebuild.
void PresetsDrawerView::chainEntries() {
  QWidget *previous = search_;
  for (const Listed &listed : listed_) {
    QWidget::setTabOrder(previous, listed.entry);
    previous = listed.entry;
  }
}

QWidget *PresetsDrawerView::makeAssetRows(const QList<PresetAsset> &assets) {
  auto *rows = new QWidget;
  QVBoxLayout *layout = column(rows, {}, rowGap);
  for (const PresetAsset &asset : assets) {
    // The id serves as the key, so a renamed preset is still recognised and keeps the focus
    // through the rebuild.
    PresetEntry *row = makeEntry(asset.asPresetInfo(), asset.name, false, {}, asset.id);
    // With this policy Qt emits the signal below instead of calling contextMenuEvent(), where an
    // entry would swallow the request.
    row->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(row, &QWidget::customContextMenuRequested, this, [this, row, asset](const QPoint &at) {
      QMenu *menu = makeAssetMenu(asset, row);
      // popup() returns at once, so no caller is left to delete the menu. It deletes itself on
      // closing, or goes with the row that is its parent.
      menu->setAttribute(Qt::WA_DeleteOnClose);
      menu->popup(row->mapToGlobal(at));
    });
    layout->addWidget(row);
  }
  return rows;
}

// Tiles start with the pictures already received for the current photo, so a search or layout
// change need not request them again. Rows take no picture.
QWidget *PresetsDrawerView::makeBuiltInEntries(const QList<bridge::PresetInfo> &presets, bool grid) {
  if (grid) {
    auto *tiles = new TileGrid(PresetThumbnail::minimumWidth, gridGap);
    for (const bridge::PresetInfo &preset : presets)
      tiles->addTile(makeEntry(preset, preset.name, true, previews_.image(preset.name)));
    return tiles;
  }
  auto *rows = new QWidget;
  QVBoxLayout *layout = column(rows, {}, rowGap);
  for (const bridge::PresetInfo &preset : presets) layout->addWidget(makeEntry(preset, preset.name, false, {}));
  return rows;
}

// Compares preset names rather than labels, since the label of "Original" is not the name the
// document stores.
void PresetsDrawerView::refreshActive() {
  const QString &applied = session_.doc().selectedPreset;
  for (const Listed &listed : listed_)
    if (listed.entry) listed.entry->setActive(listed.presetName == applied);
}

// The actions work on a copy of the preset taken when its row was built and pass its id to the
// store. The favourite entry's wording and its effect come from that same copy, so they agree.
QMenu *PresetsDrawerView::makeAssetMenu(const PresetAsset &asset, QWidget *parent) {
  auto *menu = new QMenu(parent);
  menu->addAction(asset.isFavourite ? QStringLiteral("Remove from Favourites") : QStringLiteral("Add to Favourites"),
                  this, [this, asset] { store_.setFavourite(asset.id, !asset.isFavourite); });
  menu->addAction(QStringLiteral("Rename\u2026"), this, [this, asset] { promptRename(asset); });
  menu->addAction(QStringLiteral("Move to Folder\u2026"), this, [this, asset] { promptMove(asset); });
  // The pointer on its way to the menu may be previewing a preset, this one
  // included: the preset takes the photo's edit, not the preview.
  menu->addAction(QStringLiteral("Update from Current Edit"), this,
                  [this, asset] { store_.update(asset.id, session_.editDoc().recipe, session_.editDoc().curves); });
  menu->addSeparator();
  menu->addAction(QStringLiteral("Delete"), this, [this, asset] { store_.remove(asset.id); });
  return menu;
}

void PresetsDrawerView::promptRename(const PresetAsset &asset) {
  if (!dialogs_.askText) return;
  const std::optional<QString> name = dialogs_.askText(this, QStringLiteral("Rename Preset"),
                                                       QStringLiteral("Choose a name for this preset."), asset.name);
  if (name) store_.rename(asset.id, *name);
}

// Nothing means cancelled and leaves the preset where it is, while a confirmed blank text is
// passed on, as the prompt offers. A preset without a folder starts with an empty field.
void PresetsDrawerView::promptMove(const PresetAsset &asset) {
  if (!dialogs_.askText) return;
  const std::optional<QString> folder =
      dialogs_.askText(this, QStringLiteral("Move Preset"), QStringLiteral("Leave blank to remove it from its folder."),
                       asset.folder.value_or(QString()));
  if (folder) store_.move(asset.id, *folder);
}

void PresetsDrawerView::importPresets() {
  const std::optional<QString> path = dialogs_.chooseImportFile ? dialogs_.chooseImportFile(this) : std::nullopt;
  if (!path) return;
  // The store is touched only once the file has been read. The outcome is reported whether the
  // import worked or not; if the store changes, its own signal rebuilds the list.
  kit::onAnswer(this, readPresetFile(*path), [this](const PresetFileContents &contents) {
    const PresetOutcome outcome = importPresetFile(store_, contents);
    if (sources_.setStatus) sources_.setStatus(outcome.text, outcome.kind);
  });
}

void PresetsDrawerView::exportPresets() {
  const std::optional<QString> path = dialogs_.chooseExportFile ? dialogs_.chooseExportFile(this) : std::nullopt;
  if (!path) return;
  ExportData data = presetExportData(store_);
  // A failure here ends the export before anything is written, and the bytes are dereferenced only
  // after this check.
  if (data.failure) {
    if (sources_.setStatus) sources_.setStatus(data.failure->text, data.failure->kind);
    return;
  }
  kit::onAnswer(this, writePresetFile(*path, *data.bytes), [this](std::optional<PresetOutcome> failure) {
    // Only a failure is reported; an export that succeeds sets no status.
    if (failure && sources_.setStatus) sources_.setStatus(failure->text, failure->kind);
  });
}

// The rebuild asks the source for the built-in presets again, so no list of them has to be handed
// over.
void PresetsDrawerView::builtInsChanged() { rebuildList(); }

// Sends two independent requests, one for the plain thumbnail and one for all built-in previews,
// and shows each answer as it arrives. Both carry the run number they were sent under.
void PresetsDrawerView::loadPreviews() {
  // Outdates every earlier request. If run 7 is under way when the photo changes, the change makes
  // it 8 and the load that follows makes it 9, so an answer for 7 no longer matches.
  const quint64 run = ++previewRun_;
  const std::optional<QString> photoId = session_.photoId();
  const std::optional<QString> path = session_.photoPath();
  // Without a photo and its path there is nothing to render, and the pictures of the previous
  // photo must not stay on the tiles.
  if (!photoId || !path) {
    previews_.clear();
    originalImage_ = {};
    showPreviewImages();
    return;
  }
  if (sources_.fileThumbnail) {
    kit::onAnswer(this, sources_.fileThumbnail(*path, originalThumbnailPixels), [this, run](QImage image) {
      if (run != previewRun_) return;
      originalImage_ = image;
      showPreviewImages();
    });
  }
  QList<QString> names;
  for (const bridge::PresetInfo &preset : sources_.builtIns ? sources_.builtIns() : QList<bridge::PresetInfo>{})
    names.append(preset.name);
  kit::onAnswer(this, session_.renderPresetPreviews(names),
                [this, run, requested = *photoId](bridge::EngineResult<QList<bridge::PresetPreview>> answer) {
                  if (run != previewRun_) return;
                  // Besides the run, the photo asked about is handed over with the current one,
                  // and the tiles are updated only if the answer is accepted.
                  if (previews_.accept(requested, session_.photoId(), answer)) showPreviewImages();
                });
}

void PresetsDrawerView::showPreviewImages() {
  for (const Listed &listed : listed_) {
    // The cast gives null for rows and for deleted entries alike, so in the compact list only
    // pictures already stored for later tiles are kept and nothing is drawn.
    auto *tile = qobject_cast<PresetThumbnail *>(listed.entry.data());
    if (!tile) continue;
    // "Original" is told apart by its object name because its picture is the file's thumbnail, not
    // a rendered preview.
    tile->setImage(listed.entry->objectName() == QStringLiteral("develop.presets.original")
                       ? originalImage_
                       : previews_.image(listed.presetName));
  }
}

void PresetsDrawerView::showLore() {
  // A drawer 280 wide leaves 252 for the text. Before the first layout the width may be smaller
  // than the padding, so at least 1 is passed on.
  const int width = std::max(1, this->width() - 2 * drawerSidePadding);
  lore_->setText(kit::wrappedLines(lore_->accessibleName(), lore_->font(), width, loreMaximumLines).join('\n'));
}

void PresetsDrawerView::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  // The line breaks are fixed in the label's text, so a new width needs them worked out again.
  showLore();
}

void PresetsDrawerView::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // hideEvent() dropped the pictures, so each showing asks for them afresh.
  loadPreviews();
}

void PresetsDrawerView::hideEvent(QHideEvent *event) {
  QWidget::hideEvent(event);
  // Leaving the screen ends any preview, and the drawer comes back fresh.
  session_.endPeek();
  // Raised before the pictures are dropped, so that an answer still on its way cannot fill them in
  // again while the drawer is hidden.
  ++previewRun_;
  previews_.clear();
  originalImage_ = {};
  // Clearing a search rebuilds the list through textChanged, and the new entries take the emptied
  // pictures. With no search text that signal would not come, so the existing tiles are emptied
  // directly.
  if (!search_->text().isEmpty()) {
    search_->clear();
  } else {
    showPreviewImages();
  }
}

bool PresetsDrawerView::eventFilter(QObject *watched, QEvent *event) {
  // Covers the case in which the entry being previewed was replaced under a resting pointer and
  // gets no leave event of its own. The event is only observed and still reaches the viewport.
  if (watched == scroll_->viewport() && event->type() == QEvent::Leave) session_.endPeek();
  return QWidget::eventFilter(watched, event);
}

}  // namespace vornel::presets
