#include "library/views/library_grid_view.h"

#include "kit/views/theme.h"
#include "library/store/library_store.h"
#include "library/views/add_folder_dialog.h"
#include "library/views/library_grid.h"
#include "shell/core/app_defaults.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vornel::library {
namespace {

QLabel *label(const QString &text, const QFont &font, const QColor &colour, QWidget *parent) {
  auto *label = new QLabel(text, parent);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

}  // namespace

LibraryGridView::LibraryGridView(LibraryStore &store, QWidget *parent)
    : QWidget(parent), store_(store), content_(new QStackedWidget(this)), grid_(new LibraryGrid(store.thumbnails())) {
  setObjectName(QStringLiteral("library.pane"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content_);
  emptyLibrary_ = makeEmptyLibraryState();
  content_->addWidget(emptyLibrary_);
  content_->addWidget(grid_);

  grid_->coordinator().onSelect = [this](const QString &photoId, GridSelectionMode mode) {
    store_.handleGridSelect(photoId, mode);
  };
  grid_->coordinator().onOpen = [this](const LibraryPhoto &photo) { store_.open(photo); };
  connect(&store, &LibraryStore::visibleOrderChanged, this, &LibraryGridView::scheduleRefresh);
  connect(&store, &LibraryStore::gridSelectionChanged, this, &LibraryGridView::scheduleRefresh);
  connect(&store, &LibraryStore::gridSelectionsChanged, this, &LibraryGridView::scheduleRefresh);
  connect(&store.folders(), &FolderModel::rootsChanged, this, &LibraryGridView::scheduleRefresh);
  connect(&store.folders(), &FolderModel::photosChanged, this, &LibraryGridView::scheduleRefresh);
  refresh();
}

QWidget *LibraryGridView::makeEmptyLibraryState() {
  auto *state = new QWidget(content_);
  auto *column = new QVBoxLayout(state);
  column->setSpacing(int(kit::Theme::padContent));
  column->addStretch();
  column->addWidget(label(QStringLiteral("Your library is empty"), kit::Theme::title(), kit::Theme::textSecondary(), state));
  QLabel *detail = label(QStringLiteral("Add a folder of photos to start browsing, or drag one in. Vornel reads them "
                                        "in place — there is no import step."),
                         kit::Theme::caption(), kit::Theme::textTertiary(), state);
  detail->setWordWrap(true);
  detail->setMaximumWidth(320);
  column->addWidget(detail, 0, Qt::AlignHCenter);
  auto *add = new QPushButton(QStringLiteral("Add Folder…"), state);
  add->setObjectName(QStringLiteral("library.addFolder"));
  connect(add, &QPushButton::clicked, this, [this] {
    AddFolderDialog panel(window());
    store_.folders().presentAddRootPanel(panel);
  });
  column->addWidget(add, 0, Qt::AlignHCenter);
  column->addStretch();
  return state;
}

void LibraryGridView::scheduleRefresh() {
  if (refreshQueued_) return;
  refreshQueued_ = true;
  QMetaObject::invokeMethod(this, &LibraryGridView::refresh, Qt::QueuedConnection);
}

void LibraryGridView::refresh() {
  refreshQueued_ = false;
  if (!store_.folders().hasRoots()) {
    content_->setCurrentWidget(emptyLibrary_);
    return;
  }
  content_->setCurrentWidget(grid_);
  GridInputs inputs;
  inputs.dayGroups = store_.filteredPhotosByDay();
  inputs.selectedIds = store_.gridSelections();
  inputs.focusedId = store_.gridSelection();
  inputs.thumbSize = store_.defaults().number(shell::AppStorageKeys::defaultThumbnailSize);
  grid_->apply(std::move(inputs));
}

}  // namespace vornel::library
