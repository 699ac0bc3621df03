/*
 * Presents the photo grid to assistive technology as a list whose children are the cells now on
 * screen. The list asks the grid for its visible cells on each query, and a child holds just a
 * photo id and a guarded grid pointer, from which it looks its cell up again. The list also
 * remembers which accessible id it registered for each photo, so repeated queries get the same
 * child while Qt's registry keeps the interface itself.
 */
#include "library/views/library_grid_accessible.h"

#include "kit/views/accessible_factory.h"
#include "library/views/library_grid.h"

#include <QAccessibleWidget>
#include <QPointer>

namespace vornel::library {

namespace {

// One cell on screen, found again by its photo through the grid on every
// question, so it never outlives what it describes.
class GridCellAccessible final : public QAccessibleInterface {
 public:
  GridCellAccessible(LibraryGrid *grid, QString photoId) : grid_(grid), photoId_(std::move(photoId)) {}

  bool isValid() const override { return cell().has_value(); }
  QObject *object() const override { return nullptr; }
  QWindow *window() const override { return grid_ ? grid_->window()->windowHandle() : nullptr; }
  QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(grid_.data()); }
  QAccessibleInterface *child(int) const override { return nullptr; }
  QAccessibleInterface *childAt(int, int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface *) const override { return -1; }
  QAccessible::Role role() const override { return QAccessible::ListItem; }

  QString text(QAccessible::Text kind) const override {
    const auto shown = cell();
    // A photo that has scrolled out of view has no cell, so its text is empty.
    if (!shown) return {};
    // A tooltip is read out as the description.
    if (kind == QAccessible::Description) return shown->state->toolTip();
    return kind == QAccessible::Name ? shown->state->filename() : QString();
  }
  void setText(QAccessible::Text, const QString &) override {}

  QRect rect() const override {
    const auto shown = cell();
    if (!shown) return {};
    // The cell's rectangle is in viewport coordinates, so it is mapped through the viewport and
    // not the grid widget itself.
    return QRect(grid_->viewport()->mapToGlobal(shown->rect.topLeft().toPoint()), shown->rect.size().toSize());
  }

  QAccessible::State state() const override {
    QAccessible::State state;
    state.selectable = true;
    const auto shown = cell();
    if (!shown) {
      state.invisible = true;
      return state;
    }
    state.selected = shown->state->selectionRingVisible();
    return state;
  }

 private:
  std::optional<LibraryGrid::VisibleCell> cell() const {
    // The guarded pointer turns null once the grid is destroyed, so it has to be tested before the
    // grid is asked.
    if (!grid_) return std::nullopt;
    for (const LibraryGrid::VisibleCell &shown : grid_->visibleCells()) {
      if (shown.state->currentPhotoId() == photoId_) return shown;
    }
    return std::nullopt;
  }

  QPointer<LibraryGrid> grid_;
  QString photoId_;
};

class LibraryGridAccessible final : public QAccessibleWidget {
 public:
  explicit LibraryGridAccessible(LibraryGrid *grid) : QAccessibleWidget(grid, QAccessible::List) {}

  int childCount() const override { return int(grid()->visibleCells().size()); }

  QAccessibleInterface *child(int index) const override {
    const QList<LibraryGrid::VisibleCell> cells = grid()->visibleCells();
    if (index < 0 || index >= cells.size()) return nullptr;
    const QString id = *cells[index].state->currentPhotoId();
    if (const auto known = ids_.constFind(id); known != ids_.cend()) {
      // The registry gives null for an interface it has since deleted; a new one is then made
      // below and its id replaces the old entry.
      if (QAccessibleInterface *cell = QAccessible::accessibleInterface(*known)) return cell;
    }
    auto *cell = new GridCellAccessible(grid(), id);
    ids_.insert(id, QAccessible::registerAccessibleInterface(cell));
    return cell;
  }

  int indexOfChild(const QAccessibleInterface *child) const override {
    const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface *>(child));
    const QList<LibraryGrid::VisibleCell> cells = grid()->visibleCells();
    for (int i = 0; i < cells.size(); ++i) {
      // A cell never handed out by child() has no entry and yields 0, which matches no registered
      // interface.
      if (ids_.value(*cells[i].state->currentPhotoId()) == id) return i;
    }
    return -1;
  }

 private:
  LibraryGrid *grid() const { return static_cast<LibraryGrid *>(widget()); }

  // Filled lazily from the const child(), hence mutable. Entries outlast their cells, so a photo
  // scrolled back into view finds its earlier interface.
  mutable QHash<QString, QAccessible::Id> ids_;
};

}  // namespace

void installLibraryGridAccessibility() { kit::installAccessibleInterface<LibraryGrid, LibraryGridAccessible>(); }

}  // namespace vornel::library
