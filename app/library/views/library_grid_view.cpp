/*
 * Builds the library pane and keeps it in step with the store. Changes to the store's contents,
 * the sharpness scores and two display settings lead to one queued refresh(), which updates the
 * bars, picks the page of the stack and, for the grid page, hands the grid a new snapshot of its
 * inputs. Selecting and opening go the other way, from the grid's coordinator to the store. Drags
 * are taken by the pane as a whole, which outlines itself while one hovers and passes the dropped
 * files to the store.
 */
#include "library/views/library_grid_view.h"

#include "kit/views/symbol.h"
#include "kit/views/theme.h"
#include "kit/views/themed_label.h"
#include "library/store/library_store.h"
#include "library/views/add_folder_dialog.h"
#include "library/views/busy_spinner.h"
#include "library/views/library_grid.h"
#include "library/views/library_pane_toolbar.h"
#include "library/views/library_selection_bar.h"
#include "basics/app_defaults.h"
#include "basics/app_storage_keys.h"
#include "kit/gui/symbol_icon.h"
#include "library/cull_store.h"
#include "library/graded_thumb_cache.h"
#include "library/sharpness_store.h"

#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vornel::library {

using kit::Theme;

namespace {

// The label receives a finished pixmap in the disabled text colour, so another symbol needs
// another call, as refresh() does for the placeholder.
void setSymbol(QLabel *label, const QString &name, const QFont &font) {
  const int extent = qRound(kit::symbolExtent(font));
  label->setPixmap(kit::symbolIcon(name, Theme::textDisabled()).pixmap(extent, extent));
}

// The local files a drag carries, in order; none when it carries anything else.
QList<QUrl> localFileUrls(const QMimeData *data) {
  QList<QUrl> urls;
  if (!data || !data->hasUrls()) return urls;
  // URLs are judged one by one: a drag with two files and a web link still yields the two files.
  for (const QUrl &url : data->urls())
    if (url.isLocalFile()) urls.append(url);
  return urls;
}

// The accent outline over the pane while a drag hovers; it lets every event
// through to what lies below.
class DropHighlight : public QWidget {
 public:
  explicit DropHighlight(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Without a background of its own, the pane stays visible inside the outline.
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen reaches 1 to each side of the path, so the line covers the band from 5 to 7 inside
    // the pane's edge.
    painter.setPen(QPen(Theme::accent(), 2));
    painter.setBrush(Qt::NoBrush);
    // Inset 6 from the edges; the stroke is centred on that outline.
    painter.drawRoundedRect(QRectF(rect()).adjusted(6, 6, -6, -6), 6, 6);
  }
};

}  // namespace

// Members are initialised in the order the header declares them, so thumbSize_ already holds the
// stored setting when the toolbar is built with it.
LibraryGridView::LibraryGridView(LibraryStore &store, QWidget *parent)
    : QWidget(parent),
      store_(store),
      thumbSize_(store.defaults().number(shell::AppStorageKeys::defaultThumbnailSize,
                                         shell::AppStorageDefaults::thumbnailSize)),
      scoring_(store),
      toolbar_(new LibraryPaneToolbar(store, thumbSize_, this)),
      selectionDivider_(horizontalDivider(this)),
      selectionBar_(new LibrarySelectionBar(store, this)),
      content_(new QStackedWidget(this)),
      grid_(new LibraryGrid(store.thumbnails())) {
  setObjectName(QStringLiteral("library.pane"));
  setAcceptDrops(true);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Theme::windowBg());
  setPalette(palette);

  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(toolbar_);
  column->addWidget(selectionDivider_);
  column->addWidget(selectionBar_);
  // This divider stays when the selection bar and its own divider are hidden, so the content is
  // set off from the bars either way.
  column->addWidget(horizontalDivider(this));
  column->addWidget(content_, 1);

  emptyLibrary_ = makeEmptyLibraryState();
  placeholder_ = makePlaceholderState();
  loading_ = makeLoadingState();
  content_->addWidget(emptyLibrary_);
  content_->addWidget(placeholder_);
  content_->addWidget(loading_);
  // The grid was created without a parent; adding it to the stack gives it one, which then owns
  // it.
  content_->addWidget(grid_);
  highlight_ = new DropHighlight(this);

  // The size is kept in this pane alone, so no store or settings signal announces it and the grid
  // has to be updated here.
  toolbar_->onThumbSize = [this](double size) {
    thumbSize_ = size;
    applyGrid();
  };
  // The coordinator only reports the choice. The store keeps the selection, and the grid receives
  // it back through applyGrid().
  grid_->coordinator().onSelect = [this](const QString &photoId, GridSelectionMode mode) {
    store_.handleGridSelect(photoId, mode);
  };
  grid_->coordinator().onOpen = [this](const LibraryPhoto &photo) { store_.open(photo); };

  connect(&store, &LibraryStore::gridContentsChanged, this, &LibraryGridView::scheduleRefresh);
  connect(&store, &LibraryStore::photoFilePutRight, grid_, &LibraryGrid::reloadFileThumbnail);
  connect(&store.sharpnessStore(), &SharpnessStore::scoresChanged, this, &LibraryGridView::scheduleRefresh);
  // The signal names the changed key, and these two are the settings applyGrid() reads. The
  // default thumbnail size is read once, at construction, so a later change to it does not resize
  // an open pane.
  connect(&store.defaults(), &shell::AppDefaults::changed, this, [this](const QString &key) {
    if (key == shell::AppStorageKeys::showEXIFChips || key == shell::AppStorageKeys::showSharpnessBadge)
      scheduleRefresh();
  });
  // Called directly rather than queued, so the right page is chosen before the constructor
  // returns.
  refresh();
}

LibraryGridView::~LibraryGridView() = default;

QWidget *LibraryGridView::makeEmptyLibraryState() {
  auto *state = new QWidget(content_);
  state->setObjectName(QStringLiteral("library.emptyLibrary"));
  auto *column = new QVBoxLayout(state);
  column->setSpacing(int(Theme::padContent));
  column->addStretch();
  auto *symbol = new QLabel(state);
  setSymbol(symbol, QStringLiteral("photo.on.rectangle.angled"), Theme::iconEmptyLg());
  column->addWidget(symbol, 0, Qt::AlignHCenter);
  column->addWidget(kit::themedLabel(QStringLiteral("Your library is empty"), Theme::title(), Theme::textSecondary(),
                                     state, Qt::AlignCenter));
  QLabel *detail =
      kit::themedLabel(QStringLiteral("Add a folder of photos to start browsing, or drag one in. Vornel reads them "
                                      "in place — there is no import step."),
                       Theme::caption(), Theme::textTertiary(), state, Qt::AlignCenter);
  detail->setWordWrap(true);
  detail->setMaximumWidth(320);
  detail->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Stretches rather than an alignment centre the text: an aligned item gets
  // only its size hint, a height too short for the wrapped lines.
  auto *detailRow = new QHBoxLayout;
  detailRow->addStretch();
  detailRow->addWidget(detail);
  detailRow->addStretch();
  column->addLayout(detailRow);
  auto *add = new QPushButton(QStringLiteral("Add Folder…"), state);
  add->setObjectName(QStringLiteral("library.addFolder"));
  add->setDefault(true);
  connect(add, &QPushButton::clicked, this, [this] {
    // The panel lives only for this handler, so presentAddRootPanel() must be finished with it
    // when it returns.
    AddFolderDialog panel(window());
    store_.folders().presentAddRootPanel(panel);
  });
  column->addWidget(add, 0, Qt::AlignHCenter);
  column->addStretch();
  return state;
}

// One page serves three of the pane's states. Its symbol and text start blank, and refresh() fills
// them in before showing it.
QWidget *LibraryGridView::makePlaceholderState() {
  auto *state = new QWidget(content_);
  state->setObjectName(QStringLiteral("library.placeholder"));
  auto *column = new QVBoxLayout(state);
  column->setSpacing(int(Theme::padInner));
  column->addStretch();
  placeholderSymbol_ = new QLabel(state);
  column->addWidget(placeholderSymbol_, 0, Qt::AlignHCenter);
  placeholderText_ = kit::themedLabel(QString(), Theme::body(), Theme::textTertiary(), state, Qt::AlignCenter);
  column->addWidget(placeholderText_);
  column->addStretch();
  return state;
}

QWidget *LibraryGridView::makeLoadingState() {
  auto *state = new QWidget(content_);
  auto *column = new QVBoxLayout(state);
  auto *spinner = new BusySpinner(state);
  spinner->setObjectName(QStringLiteral("library.loading"));
  column->addWidget(spinner, 0, Qt::AlignCenter);
  return state;
}

void LibraryGridView::scheduleRefresh() {
  // The flag stays set until refresh() runs, so ten signals in a row queue a single refresh.
  if (refreshQueued_) return;
  refreshQueued_ = true;
  // The queued call is bound to this object, so Qt drops it if the pane is destroyed first.
  QMetaObject::invokeMethod(this, &LibraryGridView::refresh, Qt::QueuedConnection);
}

void LibraryGridView::refresh() {
  // Cleared before the work starts, so a change signalled during the refresh queues another one
  // instead of being lost.
  refreshQueued_ = false;
  toolbar_->refresh();
  const bool selecting = !store_.gridSelections().isEmpty();
  selectionDivider_->setVisible(selecting);
  selectionBar_->setVisible(selecting);
  // A hidden bar is not kept up to date; it catches up here when a selection appears.
  if (selecting) selectionBar_->refresh();

  const PaneContent content = paneContent(store_.folders());
  // Scoring runs only for the grid page, so the other pages stop it before they are shown.
  if (content != PaneContent::grid) scoring_.stop();
  switch (content) {
    case PaneContent::emptyLibrary: content_->setCurrentWidget(emptyLibrary_); return;
    case PaneContent::loading: content_->setCurrentWidget(loading_); return;
    case PaneContent::grid:
      // The page has to be switched first, because applyGrid() returns at once unless the grid is
      // the current page.
      content_->setCurrentWidget(grid_);
      applyGrid();
      scoring_.update(store_.defaults().truth(shell::AppStorageKeys::showSharpnessBadge));
      return;
    case PaneContent::noPhotosInLibrary:
    case PaneContent::selectFolder:
    case PaneContent::noPhotosInFolder: {
      // The dereference relies on panePlaceholder() having a value for each of these three states;
      // a state added to this group needs one too.
      const PanePlaceholder placeholder = *panePlaceholder(content);
      setSymbol(placeholderSymbol_, placeholder.symbol, Theme::iconEmptyMd());
      placeholderText_->setText(placeholder.text);
      content_->setCurrentWidget(placeholder_);
      return;
    }
  }
}

void LibraryGridView::applyGrid() {
  // Nothing is lost by returning: thumbSize_ is already stored, and the next refresh() that shows
  // the grid passes it on.
  if (content_->currentWidget() != grid_) return;
  // The snapshot is complete each time. The grid's apply() works out whether to reload or refresh
  // in place, so callers need not say what changed.
  GridInputs inputs;
  inputs.dayGroups = store_.filteredPhotosByDay();
  inputs.selectedIds = store_.gridSelections();
  inputs.focusedId = store_.gridSelection();
  inputs.thumbSize = thumbSize_;
  inputs.showFormatBadge = store_.defaults().truth(shell::AppStorageKeys::showEXIFChips);
  inputs.showSharpnessBadge = store_.defaults().truth(shell::AppStorageKeys::showSharpnessBadge);
  inputs.sharpnessScores = store_.sharpnessStore().scores();
  inputs.gradedThumbs = store_.gradedThumbCache().images();
  inputs.cullStates = store_.cullStore().states();
  inputs.unreadableMarks = store_.cullStore().unreadable();
  grid_->apply(std::move(inputs));
}

void LibraryGridView::setDropTarget(bool on) {
  if (isDropTarget_ == on) return;
  isDropTarget_ = on;
  highlight_->setVisible(on);
  // Raised at each showing, so that no sibling widget covers the outline.
  if (on) highlight_->raise();
}

void LibraryGridView::dragEnterEvent(QDragEnterEvent *event) {
  // A drag event starts out unaccepted, so returning here refuses the drag: no outline appears.
  if (localFileUrls(event->mimeData()).isEmpty()) return;
  event->acceptProposedAction();
  setDropTarget(true);
}

void LibraryGridView::dragLeaveEvent(QDragLeaveEvent *) { setDropTarget(false); }

void LibraryGridView::dropEvent(QDropEvent *event) {
  // Qt sends no leave event when a drag ends in a drop, so the outline is taken down here, whether
  // or not the store accepts the files.
  setDropTarget(false);
  const QList<QUrl> urls = localFileUrls(event->mimeData());
  // The drop counts as accepted only when the store takes the files; otherwise the drag's source
  // is told it was refused.
  if (!urls.isEmpty() && store_.handleDrop(urls))
    event->acceptProposedAction();
  else
    event->ignore();
}

void LibraryGridView::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  // The highlight belongs to no layout, so its size has to follow the pane's by hand.
  highlight_->setGeometry(rect());
}

}  // namespace vornel::library
