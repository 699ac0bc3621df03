/*
 * Shows the store's current scope as a title, a count and either a thumbnail grid or a message.
 * Changes flow one way: the store signals, scheduleRefresh() queues a single refresh(), and that
 * reads everything anew. Clicks in the grid go back to the store, so this view keeps no selection
 * or photo list of its own.
 */
#include "library/views/second_display_view.h"

#include "kit/views/elided_label.h"
#include "kit/views/theme.h"
#include "kit/views/themed_label.h"
#include "library/cull_store.h"
#include "library/graded_thumb_cache.h"
#include "library/store/library_pane_state.h"
#include "library/store/library_store.h"
#include "library/views/library_grid.h"
#include "library/views/pane_chrome.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vornel::library {

using kit::Theme;

// The grid is created without a parent; adding it to content_ below gives it one, and with that an
// owner.
SecondDisplayView::SecondDisplayView(LibraryStore &store, QWidget *parent)
    : QWidget(parent), store_(store), content_(new QStackedWidget(this)), grid_(new LibraryGrid(store.thumbnails())) {
  setObjectName(QStringLiteral("secondDisplay"));
  setMinimumSize(480, 360);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Theme::windowBg());
  setPalette(palette);

  auto *header = new ChromeBar(this);
  auto *row = new QHBoxLayout(header);
  row->setContentsMargins(int(Theme::padWindow), int(Theme::padInner), int(Theme::padWindow), int(Theme::padInner));
  row->setSpacing(6);
  title_ = new kit::ElidedLabel(Theme::label(), Theme::textPrimary(), header);
  title_->setObjectName(QStringLiteral("secondDisplay.title"));
  title_->setFloor(kit::ElidedLabel::Floor::ellipses);
  title_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // The stretch gives the title all the spare width and keeps the count at the right edge.
  row->addWidget(title_, 1);
  count_ = kit::themedLabel({}, Theme::caption(), Theme::textTertiary(), header);
  count_->setObjectName(QStringLiteral("secondDisplay.count"));
  row->addWidget(count_);

  empty_ = new QWidget(content_);
  auto *emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->setSpacing(int(Theme::padInner));
  emptyColumn->addStretch();
  emptyColumn->addWidget(
      symbolLabel(QStringLiteral("photo.on.rectangle.angled"), Theme::iconEmptyMd(), Theme::textDisabled(), empty_), 0,
      Qt::AlignHCenter);
  emptyText_ = kit::themedLabel({}, Theme::body(), Theme::textTertiary(), empty_);
  emptyText_->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(emptyText_);
  emptyColumn->addStretch();
  content_->addWidget(empty_);
  content_->addWidget(grid_);

  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(header);
  column->addWidget(horizontalDivider(this));
  column->addWidget(content_, 1);

  // The click changes nothing in this view; the resulting selection is read back from the store in
  // refresh().
  grid_->coordinator().onSelect = [this](const QString &photoId, GridSelectionMode mode) {
    store_.handleGridSelect(photoId, mode);
  };
  grid_->coordinator().onOpen = [this](const LibraryPhoto &photo) { store_.open(photo); };

  connect(&store, &LibraryStore::gridContentsChanged, this, &SecondDisplayView::scheduleRefresh);
  // Goes straight to the grid, past the queued refresh.
  connect(&store, &LibraryStore::photoFilePutRight, grid_, &LibraryGrid::reloadFileThumbnail);
  refresh();
}

QString SecondDisplayView::titleText() const { return title_->text(); }
QString SecondDisplayView::countText() const { return count_->text(); }
// The label keeps its last wording once the grid takes over, so the page on show decides whether
// that text counts.
QString SecondDisplayView::emptyText() const {
  return content_->currentWidget() == empty_ ? emptyText_->text() : QString();
}

// Of five changes in one turn, the first queues the call and the other four return at the flag.
// Since the call is bound to this object, Qt drops it if the view is destroyed first.
void SecondDisplayView::scheduleRefresh() {
  if (refreshQueued_) return;
  refreshQueued_ = true;
  QMetaObject::invokeMethod(this, &SecondDisplayView::refresh, Qt::QueuedConnection);
}

void SecondDisplayView::refresh() {
  // Cleared before the store is read, so that a change signalled during the refresh queues another
  // one instead of being lost.
  refreshQueued_ = false;
  const FolderModel &folders = store_.folders();
  // Title and count are set before the early return below, so they are current in the empty state
  // too.
  title_->setText(paneTitle(folders));
  count_->setText(paneCountText(folders));
  // The test uses the folder's photos, not the filtered groups: if filters hide every photo, the
  // grid page stays up with nothing in it. The grid gets no new inputs on this path and keeps its
  // previous ones until photos return.
  if (folders.roots().isEmpty() || folders.photos().isEmpty()) {
    emptyText_->setText(folders.roots().isEmpty() ? QStringLiteral("Your library is empty")
                                                  : QStringLiteral("No photos in this scope"));
    content_->setCurrentWidget(empty_);
    return;
  }
  content_->setCurrentWidget(grid_);
  // A complete set is built each time, so nothing from an earlier scope can linger in the inputs.
  GridInputs inputs;
  inputs.dayGroups = store_.filteredPhotosByDay();
  inputs.selectedIds = store_.gridSelections();
  inputs.focusedId = store_.gridSelection();
  inputs.thumbSize = thumbSize;
  inputs.showFormatBadge = true;
  inputs.showSharpnessBadge = false;
  inputs.gradedThumbs = store_.gradedThumbCache().images();
  inputs.cullStates = store_.cullStore().states();
  inputs.unreadableMarks = store_.cullStore().unreadable();
  grid_->apply(std::move(inputs));
}

}  // namespace vornel::library
