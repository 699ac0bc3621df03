/*
 * Shows the library's photos as a scrolling grid grouped by day, and passes keys, clicks and size
 * changes to a coordinator that works out selection and geometry. New inputs, scrolls and resizes
 * all end in layoutCells, which gives each visible photo a live cell and sends cells out of view
 * to a pool; painting then reads only those live cells and geometry_. As geometry_ is a copy of
 * the coordinator's, it has to be fetched again and the scroll range updated before anything is
 * measured with it. Scrolls the grid makes itself run inside setOwnScroll; any other scroll makes
 * it forget the item it last scrolled to.
 */
#include "library/views/library_grid.h"

#include "kit/views/cached_groove_style.h"
#include "kit/views/motion.h"
#include "kit/views/symbol.h"
#include "kit/views/theme.h"
#include "library/grid_date_text.h"
#include "library/unreadable_marks.h"
#include "library/views/cull_flag_tint.h"
#include "library/views/library_grid_accessible.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>
#include <QVariantAnimation>

#include <algorithm>
#include <utility>

namespace vornel::library {

using kit::Theme;

namespace {

// The cell's parts in cell coordinates, y down, for a w × (t + 20) cell.
struct CellLayout {
  QRectF thumb, filename, placeholder, format, soft, flag, stars;

  // With a 20-high filename strip, a 160 × 140 cell at the origin has a 160 × 120 thumbnail, its
  // format badge at (129, 105) and its stars at (4, 107). Badge and stars both end 4 above the
  // thumbnail's bottom edge, at 116, and the filename fills the cell's last 16 rows.
  explicit CellLayout(const QRectF &cell) {
    const double w = cell.width();
    const double h = cell.height();
    // A cell lower than the filename strip gets a thumbnail of no height, not a negative one.
    const double th = std::max(h - GridGeometry::filenameStrip, 0.0);
    const QPointF o = cell.topLeft();
    thumb = QRectF(o, QSizeF(w, th));
    filename = QRectF(o + QPointF(2, h - 16), QSizeF(std::max(w - 4, 0.0), 16));
    placeholder = QRectF(o + QPointF((w - 26) / 2, (th - 26) / 2), QSizeF(26, 26));
    format = QRectF(o + QPointF(w - 31, th - 15), QSizeF(28, 11));
    soft = QRectF(o + QPointF(w - 31, 4), QSizeF(28, 11));
    flag = QRectF(o + QPointF(4, 4), QSizeF(14, 14));
    stars = QRectF(o + QPointF(4, th - 13), QSizeF(50, 9));
  }
};

// The size is in pixels, not points, since the cell's parts are laid out in fixed pixels too; a
// fraction is cut off.
QFont systemFont(double pixels, bool bold) {
  QFont font;
  font.setPixelSize(int(pixels));
  font.setBold(bold);
  return font;
}

// Leaves its own pen and font set on the painter; paintCell's save and restore keep them from
// reaching the next cell.
void paintBadge(QPainter &painter, const QRectF &rect, const QString &text, const QColor &fill, const QColor &ink) {
  QPainterPath path;
  path.addRoundedRect(rect, 2, 2);
  painter.fillPath(path, fill);
  painter.setPen(ink);
  painter.setFont(systemFont(7, true));
  painter.drawText(rect, Qt::AlignCenter, text);
}

// Bilinear filtering is close enough to a box filter down to the half size
// the provider's double-density thumbnails give on a plain screen, and much
// cheaper; only a larger source takes the box filter. Qt's raster engine
// hands a transformed drawing of more than 96 rows to its thread pool in
// pieces, and on the GUI thread, a screen of cells at a time, those hand-offs
// cost more than the pixels: the image is drawn in bands of 64 rows, which
// Qt draws inline, the same pixels as one drawing. An opaque photo stays
// opaque, so the pixmap made from it needs no look for transparent pixels.
QImage scaledThumbnail(const QImage &image, const QSize &shown) {
  // QImage shares its pixels, so returning the image as it is copies nothing.
  if (image.size() == shown) return image;
  // The limit is two and a half times the shown size, in either direction: for 160 pixels shown, a
  // source up to 400 wide stays with the bilinear path and one of 401 is box filtered.
  if (image.width() > 5 * shown.width() / 2 || image.height() > 5 * shown.height() / 2)
    return image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  constexpr int band = 64;
  QImage pixels(shown, image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  QPainter painter(&pixels);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // The new image's pixels are uninitialised, so each must be overwritten, alpha included, and not
  // blended with what is there.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  for (int top = 0; top < shown.height(); top += band) {
    // Only the clip moves from band to band. The target rectangle stays the whole image, so the
    // sampling positions agree where two bands meet. The last band may reach past the bottom: at
    // 150 rows it starts at 128 and just 22 are drawn.
    painter.setClipRect(QRect(0, top, shown.width(), band));
    painter.drawImage(QRect(QPoint(), shown), image);
  }
  return pixels;
}

// The thumbnail at its device size within the cell's thumbnail area, whose
// corners are rounded. A photo of another aspect ratio leaves bands beside
// it or above and below, so its own corners lie inside the area and stay
// square; only an image that reaches the rounded corners has them cut out.
// A whole screen of cells arrives at once when the grid jumps, so the usual
// photo costs one scaled copy.
QPixmap roundedThumbnail(const QImage &image, const QSize &device, double ratio) {
  // A 600 × 400 image in a 320 × 320 area is shown at 320 × 213, which leaves a band of 53.5 above
  // and below.
  const QSize shown = image.size().scaled(device, Qt::KeepAspectRatio);
  QImage pixels = scaledThumbnail(image, shown);
  const double radius = 4 * ratio;
  const QSizeF band = (QSizeF(device) - QSizeF(shown)) / 2;
  // One band as wide as the radius is enough to keep the image clear of all four rounded corners.
  // At a ratio of 2 the radius is 8, so the 53.5 band of a 3:2 photo in a square area skips the
  // cutting.
  if (band.width() < radius && band.height() < radius) {
    // Clearing the corners needs an alpha channel, which an opaque scaled image does not have.
    pixels = std::move(pixels).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The area in the image's own coordinates: it starts at minus the band, because the image sits
    // centred in it.
    const QRectF area(QPointF(-band.width(), -band.height()), QSizeF(device));
    QPainterPath corners;
    // Under the odd-even rule the rounded rectangle cancels the plain one wherever they overlap,
    // so just the four corner slivers are filled, and Clear erases them whatever the brush colour.
    corners.setFillRule(Qt::OddEvenFill);
    corners.addRect(area);
    corners.addRoundedRect(area, radius, radius);
    QPainter painter(&pixels);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillPath(corners, Qt::black);
  }
  QPixmap pixmap = QPixmap::fromImage(std::move(pixels));
  // Makes the pixmap measure itself in logical pixels, which paintCell relies on to centre it and
  // pixmapFor to notice a move to a screen of another density.
  pixmap.setDevicePixelRatio(ratio);
  return pixmap;
}

}  // namespace

LibraryGrid::LibraryGrid(ThumbnailProvider &provider, QWidget *parent)
    : QAbstractScrollArea(parent), provider_(provider) {
  installLibraryGridAccessibility();
  setObjectName(QStringLiteral("library.grid"));
  setFocusPolicy(Qt::StrongFocus);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Without tracking, moves arrive only while a button is down, and hovering would not show.
  viewport()->setMouseTracking(true);
  viewport()->setAutoFillBackground(false);
  // Every paint fills the area it repaints first, so nothing beneath the
  // viewport (the window's background) is painted for it.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  verticalScrollBar()->setSingleStep(24);
  // The bar repaints at every scroll; its groove, the whole height of the
  // grid, never changes with it. A child of the bar, the style goes only
  // after the bar has stopped drawing.
  auto *barStyle = new kit::CachedGrooveStyle;
  barStyle->setParent(verticalScrollBar());
  verticalScrollBar()->setStyle(barStyle);
  coordinator_.scrollToItem = [this](GridIndexPath path) { scrollToItem(path); };
}

LibraryGrid::~LibraryGrid() = default;

// The viewport width goes to the coordinator first, so the geometry read back afterwards belongs
// to the present width. On a reload every visible cell is configured afresh and reloaded() is
// emitted; otherwise the live cells just take their new selection, look, flags and marks.
void LibraryGrid::apply(GridInputs inputs, bool force) {
  coordinator_.setViewportWidth(viewport()->width());
  const GridApplyResult result = coordinator_.apply(std::move(inputs), force);
  geometry_ = coordinator_.geometry();
  updateScrollRange();
  if (result.reload) {
    layoutCells(true);
    emit reloaded();
  } else {
    const GridInputs &in = coordinator_.inputs();
    for (Cell *cell : std::as_const(live_)) {
      // Every cell in live_ has been configured with a photo, so the id is there to dereference;
      // pooled cells are never reached here.
      const QString id = *cell->state->currentPhotoId();
      const auto graded = in.gradedThumbs.constFind(id);
      cell->state->updateState(in.selectedIds.contains(id),
                               graded == in.gradedThumbs.cend() ? std::nullopt : std::optional<QImage>(*graded),
                               coordinator_.cullState(id), coordinator_.isSoftFlag(id));
      cell->state->setUnreadableMarks(coordinator_.unreadableMarks(id));
    }
    // Configures only cells that come into view now; those that stay were updated in the loop
    // above.
    layoutCells(false);
  }
  viewport()->update();
}

// A photo without a live cell is skipped.
void LibraryGrid::reloadFileThumbnail(const QString &photoId) {
  if (Cell *cell = live_.value(photoId)) cell->state->reloadFileThumbnail();
}

// Rectangles are in viewport coordinates. The state pointers are for use at once: after the next
// layout the same cell may stand for another photo.
QList<LibraryGrid::VisibleCell> LibraryGrid::visibleCells() const {
  const double top = verticalScrollBar()->value();
  QList<VisibleCell> cells;
  for (const GridIndexPath path : geometry_.itemsIn(visibleContentRect())) {
    const LibraryPhoto *photo = coordinator_.photo(path);
    if (!photo) continue;
    const Cell *cell = live_.value(photo->id);
    if (!cell) continue;
    cells.append({path, geometry_.itemRect(path).translated(0, -top), cell->state.get()});
  }
  return cells;
}

QString LibraryGrid::headerDateText(const DayGroup &group) { return gridDateText(group.day); }

QString LibraryGrid::headerCountText(const DayGroup &group) { return QString::number(group.photos.size()); }

// In content coordinates: scrolled to 300, an 800 × 600 viewport gives (0, 300, 800, 600).
QRectF LibraryGrid::visibleContentRect() const {
  return QRectF(0, verticalScrollBar()->value(), viewport()->width(), viewport()->height());
}

void LibraryGrid::updateScrollRange() {
  // Rounded up so that the last fraction of a row can be reached: content 1500.4 high in a
  // 600-high viewport scrolls to 901. Content that fits gives 0.
  const int range = std::max(0, int(std::ceil(geometry_.contentHeight())) - viewport()->height());
  // A smaller range can pull the scroll value back, which calls scrollContentsBy; marked as the
  // grid's own, that does not drop focusScroll_.
  setOwnScroll([&] {
    verticalScrollBar()->setRange(0, range);
    verticalScrollBar()->setPageStep(viewport()->height());
  });
}

// Puts back the earlier value, not false, so a call made within another leaves the outer one still
// marked.
void LibraryGrid::setOwnScroll(const std::function<void()> &change) {
  const bool outer = std::exchange(ownScroll_, true);
  change();
  ownScroll_ = outer;
}

// Matches cells to the visible photos by id. Each photo still in view takes its old cell out of
// `previous`, so what is left there at the end has gone out of view. With `reconfigure` the kept
// cells are set up again too, not just the fresh ones.
void LibraryGrid::layoutCells(bool reconfigure) {
  QHash<QString, Cell *> previous;
  previous.swap(live_);
  for (const GridIndexPath path : geometry_.itemsIn(visibleContentRect())) {
    const LibraryPhoto *photo = coordinator_.photo(path);
    if (!photo) continue;
    Cell *cell = previous.take(photo->id);
    const bool fresh = cell == nullptr;
    if (fresh) cell = &takeFreeCell();
    // Set for kept cells as well: after a change of groups the same photo may lie at another path,
    // and painting places the cell by it.
    cell->path = path;
    live_.insert(photo->id, cell);
    if (fresh || reconfigure) configure(*cell);
  }
  // Cells are returned after the new ones were taken, so a jump from 40 photos to 40 others makes
  // 40 more cells if the pool is empty; the next such jump finds the first 40 waiting. Dropping
  // the pixmap keeps the pool from holding picture memory.
  for (Cell *cell : std::as_const(previous)) {
    cell->state->prepareForReuse();
    cell->pixmap = QPixmap();
    pool_.append(cell);
  }
  prefetchAround();
}

// The cell's path must already be set and name an existing photo, as the result is dereferenced
// unchecked; layoutCells sees to both.
void LibraryGrid::configure(Cell &cell) {
  const GridInputs &in = coordinator_.inputs();
  const LibraryPhoto &photo = *coordinator_.photo(cell.path);
  const auto graded = in.gradedThumbs.constFind(photo.id);
  cell.state->configure(photo, in.thumbSize, in.selectedIds.contains(photo.id), in.showFormatBadge,
                        graded == in.gradedThumbs.cend() ? std::nullopt : std::optional<QImage>(*graded),
                        coordinator_.cullState(photo.id), coordinator_.isSoftFlag(photo.id));
  cell.state->setUnreadableMarks(coordinator_.unreadableMarks(photo.id));
  // Hovering is remembered by photo id, so a recycled cell neither keeps the mark of its former
  // photo nor misses that of its new one.
  cell.state->setHovering(hoveredId_ == photo.id);
}

// cells_ owns every cell and does not give it up here; live_ and pool_ hold plain pointers. The
// raw pointers in the connections below rest on that, and the connections are made once per cell,
// not once per photo.
LibraryGrid::Cell &LibraryGrid::takeFreeCell() {
  if (!pool_.isEmpty()) return *pool_.takeLast();
  auto cell = std::make_unique<Cell>();
  cell->state = std::make_unique<GridCellState>(provider_);
  cell->fade = std::make_unique<QVariantAnimation>();
  Cell *raw = cell.get();
  GridCellState *state = raw->state.get();
  connect(state, &GridCellState::changed, viewport(), qOverload<>(&QWidget::update));
  // A fade still running is stopped first, so the new one starts from nothing and ends at the
  // opacity the state rests at. Each step goes back into the state, where paintCell reads it.
  connect(state, &GridCellState::fadeRequested, this, [raw, state] {
    raw->fade->stop();
    raw->fade->setStartValue(0.0);
    raw->fade->setEndValue(state->restingOpacity());
    raw->fade->setDuration(int(kit::Motion::surfaceSeconds * 1000));
    raw->fade->start();
  });
  connect(state, &GridCellState::fadeStopped, this, [raw] { raw->fade->stop(); });
  connect(raw->fade.get(), &QVariantAnimation::valueChanged, this,
          [state](const QVariant &value) { state->setThumbOpacity(value.toDouble()); });
  cells_.push_back(std::move(cell));
  return *raw;
}

// Layout runs more often than the view moves, so an unchanged rectangle asks for nothing. With no
// groups the rectangle is not noted, and the first photos to arrive are still prefetched without a
// scroll.
void LibraryGrid::prefetchAround() {
  const QRectF visible = visibleContentRect();
  if (visible == lastPrefetchRect_ || coordinator_.inputs().dayGroups.isEmpty()) return;
  lastPrefetchRect_ = visible;
  const QList<QUrl> files = coordinator_.prefetchFiles(visible);
  if (!files.isEmpty()) provider_.prefetch(files, coordinator_.thumbnailPixels());
}

void LibraryGrid::scrollToItem(GridIndexPath path) {
  const LibraryPhoto *photo = coordinator_.photo(path);
  if (!photo) return;
  // Keeps the position from before the scroll, which resizeEvent needs to repeat it at a new size.
  focusScroll_ = FocusScroll{photo->id, verticalScrollBar()->value()};
  showItem(path);
}

// Scrolls by the least that brings the item fully into view, and not at all if it is there
// already. The geometry is fetched again because the coordinator's hook can lead here while the
// grid's copy is behind.
void LibraryGrid::showItem(GridIndexPath path) {
  geometry_ = coordinator_.geometry();
  updateScrollRange();
  const QRectF rect = geometry_.itemRect(path);
  QScrollBar *bar = verticalScrollBar();
  setOwnScroll([&] {
    if (rect.top() < bar->value()) {
      bar->setValue(int(std::floor(rect.top())));
    } else if (rect.bottom() > bar->value() + viewport()->height()) {
      // With 600 rows shown from 200, an item from 700 to 860 ends 60 below the view, so the value
      // becomes 260. Rounding outwards here and above keeps a fractional edge from being cut off.
      bar->setValue(int(std::ceil(rect.bottom())) - viewport()->height());
    }
  });
}

std::optional<GridIndexPath> LibraryGrid::itemAt(QPoint viewportPoint) const {
  return geometry_.itemAt(QPointF(viewportPoint) + QPointF(0, verticalScrollBar()->value()));
}

// Either photo may have no live cell; the id is kept all the same, and configure applies it when
// the photo comes into view.
void LibraryGrid::setHovered(std::optional<QString> photoId) {
  if (hoveredId_ == photoId) return;
  if (hoveredId_) {
    if (Cell *cell = live_.value(*hoveredId_)) cell->state->setHovering(false);
  }
  hoveredId_ = std::move(photoId);
  if (hoveredId_) {
    if (Cell *cell = live_.value(*hoveredId_)) cell->state->setHovering(true);
  }
}

// ---- events ----

bool LibraryGrid::event(QEvent *event) {
  // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary key press instead of
  // firing a matching shortcut.
  if (event->type() == QEvent::ShortcutOverride) {
    // With photos, the bare arrows (with or without Shift), Return and Enter
    // are the grid's; anything with Ctrl, Alt or Meta stays the menus'.
    auto *key = static_cast<QKeyEvent *>(event);
    // Keypad keys carry a modifier of their own, which must not count as a held one.
    const Qt::KeyboardModifiers others = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    const bool gridKey = key->key() == Qt::Key_Left || key->key() == Qt::Key_Right || key->key() == Qt::Key_Up ||
                         key->key() == Qt::Key_Down || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (gridKey && others == Qt::NoModifier && !coordinator_.flatIndexPaths().isEmpty()) {
      event->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

// A key the coordinator does not take goes on to the base class, whose own arrow and page handling
// scrolls the view.
void LibraryGrid::keyPressEvent(QKeyEvent *event) {
  std::optional<GridKey> key;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: key = GridKey::open; break;
    case Qt::Key_Left: key = GridKey::left; break;
    case Qt::Key_Right: key = GridKey::right; break;
    case Qt::Key_Up: key = GridKey::up; break;
    case Qt::Key_Down: key = GridKey::down; break;
    default: break;
  }
  if (key && coordinator_.handleKeyDown(*key, event->modifiers())) {
    event->accept();
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void LibraryGrid::mousePressEvent(QMouseEvent *event) {
  // Any button takes the focus, but only the left one selects; the context menu has its own event.
  setFocus(Qt::MouseFocusReason);
  if (event->button() != Qt::LeftButton) return;
  if (const std::optional<GridIndexPath> path = itemAt(event->position().toPoint())) {
    coordinator_.click(*path, event->modifiers());
  }
}

void LibraryGrid::mouseDoubleClickEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton) return;
  const std::optional<GridIndexPath> path = itemAt(event->position().toPoint());
  if (!path) return;
  // The photo opens first; the second click then selects as any click does.
  if (const LibraryPhoto *photo = coordinator_.photo(*path)) {
    // A copy, since opening may change the coordinator's inputs and leave `photo` pointing at a
    // list that is gone.
    const LibraryPhoto opened = *photo;
    coordinator_.onOpen(opened);
  }
  coordinator_.click(*path, event->modifiers());
}

void LibraryGrid::mouseMoveEvent(QMouseEvent *event) {
  std::optional<QString> hovered;
  // Moves can reach a window that is not active; they clear the hover rather than set it.
  if (isActiveWindow()) {
    if (const std::optional<GridIndexPath> path = itemAt(event->position().toPoint())) {
      if (const LibraryPhoto *photo = coordinator_.photo(*path)) hovered = photo->id;
    }
  }
  setHovered(hovered);
  QAbstractScrollArea::mouseMoveEvent(event);
}

bool LibraryGrid::viewportEvent(QEvent *event) {
  // Everything but tooltips must reach the base class, which passes the viewport's paint, mouse
  // and resize events on to the handlers here.
  if (event->type() != QEvent::ToolTip) return QAbstractScrollArea::viewportEvent(event);
  const auto *help = static_cast<QHelpEvent *>(event);
  QString text;
  if (const std::optional<GridIndexPath> path = itemAt(help->pos())) {
    for (const VisibleCell &cell : visibleCells())
      if (cell.path == *path) text = cell.state->toolTip();
  }
  // An empty text hides a tooltip still showing for another cell.
  QToolTip::showText(help->globalPos(), text, viewport());
  if (text.isEmpty()) event->ignore();
  return true;
}

void LibraryGrid::leaveEvent(QEvent *event) {
  setHovered(std::nullopt);
  QAbstractScrollArea::leaveEvent(event);
}

void LibraryGrid::changeEvent(QEvent *event) {
  // The pointer may stay where it is when the window loses activation, so no move or leave would
  // clear the hover.
  if (event->type() == QEvent::ActivationChange && !isActiveWindow()) setHovered(std::nullopt);
  QAbstractScrollArea::changeEvent(event);
}

void LibraryGrid::contextMenuEvent(QContextMenuEvent *event) {
  // Mouse requests come through the viewport in its coordinates; keyboard
  // ones reach the grid itself.
  const QPoint at =
      event->reason() == QContextMenuEvent::Keyboard ? viewport()->mapFrom(this, event->pos()) : event->pos();
  const std::optional<GridIndexPath> path = itemAt(at);
  if (!path) return;
  const std::optional<GridContextTargets> targets = coordinator_.contextTargets(*path);
  if (targets && onContextMenu) onContextMenu(*targets, event->globalPos());
}

void LibraryGrid::resizeEvent(QResizeEvent *event) {
  QAbstractScrollArea::resizeEvent(event);
  coordinator_.setViewportWidth(viewport()->width());
  // Read before geometry_ is replaced, to tell below whether the columns changed.
  const int columns = geometry_.columns();
  geometry_ = coordinator_.geometry();
  updateScrollRange();
  // Replays the last focus scroll from where it started, so a resize in many small steps ends
  // where a single one would, without adding up their shifts. A photo no longer listed is left
  // alone.
  if (focusScroll_) {
    if (const std::optional<GridIndexPath> path = coordinator_.indexPathOf(focusScroll_->photoId)) {
      // Has to count as the grid's own scroll: scrollContentsBy would otherwise reset focusScroll_
      // while it is being read.
      setOwnScroll([&] { verticalScrollBar()->setValue(focusScroll_->from); });
      showItem(*path);
    }
  }
  layoutCells(false);
  if (columns != geometry_.columns()) viewport()->update();
}

void LibraryGrid::scrollContentsBy(int, int) {
  // The wheel, the scroll bar and base-class keys come here unmarked: the photographer has moved
  // the view, so a later resize must not pull it back.
  if (!ownScroll_) focusScroll_.reset();
  // Cells must match the new position before the repaint, as painting looks at nothing but live
  // cells.
  layoutCells(false);
  viewport()->update();
}

// ---- painting ----

void LibraryGrid::paintEvent(QPaintEvent *event) {
  QPainter painter(viewport());
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(event->rect(), Theme::windowBg());
  const double top = verticalScrollBar()->value();
  const QRectF visible = visibleContentRect();
  const QList<DayGroup> &groups = coordinator_.inputs().dayGroups;
  for (const int section : geometry_.sectionsIn(visible)) {
    // Skips a section the geometry lists but the inputs do not hold.
    if (section >= groups.size()) continue;
    const QRectF header = geometry_.headerRect(section).translated(0, -top);
    painter.fillRect(header, Theme::windowBg());
    const QFont dateFont = systemFont(10, true);
    const QString date = headerDateText(groups[section]);
    const double dateWidth = QFontMetricsF(dateFont).horizontalAdvance(date);
    painter.setFont(dateFont);
    painter.setPen(Theme::textTertiary());
    // One pixel more than measured, so rounding cannot cut the last character. The count follows 6
    // after the date: a date 100 wide puts it at 114 from the header's left.
    painter.drawText(QRectF(header.left() + 8, header.top(), dateWidth + 1, header.height()), Qt::AlignVCenter, date);
    painter.setFont(systemFont(10, false));
    painter.setPen(Theme::textDisabled());
    painter.drawText(QRectF(header.left() + 8 + dateWidth + 6, header.top(), header.width(), header.height()),
                     Qt::AlignVCenter, headerCountText(groups[section]));
  }
  for (Cell *cell : std::as_const(live_)) {
    const QRectF rect = geometry_.itemRect(cell->path).translated(0, -top);
    if (rect.intersects(event->rect())) paintCell(painter, *cell, rect);
  }
}

// The scaled pixmap is kept with the cell and made again only when the image, the area or the
// screen's pixel ratio changes, so scrolling does not rescale. The reference holds until the
// cell's pixmap is next replaced or dropped.
const QPixmap &LibraryGrid::pixmapFor(Cell &cell, const QRectF &thumbArea) {
  const QImage &image = cell.state->image();
  const double ratio = devicePixelRatioF();
  // A cell's pixmap is dropped when it goes to the pool; taken again for the
  // photo it showed, it holds the same image and must make the pixmap anew.
  if (!cell.pixmap.isNull() && cell.pixmapImageKey == image.cacheKey() && cell.pixmapSize == thumbArea.size() &&
      cell.pixmap.devicePixelRatio() == ratio)
    return cell.pixmap;
  // Scaled to device pixels: an area of 160 × 120 at a ratio of 1.5 makes 240 × 180.
  cell.pixmap = roundedThumbnail(image, (thumbArea.size() * ratio).toSize(), ratio);
  cell.pixmapImageKey = image.cacheKey();
  cell.pixmapSize = thumbArea.size();
  return cell.pixmap;
}

// One rounded square serves all cells, as they share a thumbnail size. Both versions are made
// together, so testing backdrop_ alone covers the opaque one too.
const QPixmap &LibraryGrid::thumbBackdrop(const QSizeF &thumbArea, bool onWindow) {
  const double ratio = devicePixelRatioF();
  if (backdrop_.deviceIndependentSize() != thumbArea || backdrop_.devicePixelRatio() != ratio) {
    QPixmap backdrop((thumbArea * ratio).toSize());
    backdrop.setDevicePixelRatio(ratio);
    backdrop.fill(Qt::transparent);
    QPainter painter(&backdrop);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath square;
    square.addRoundedRect(QRectF(QPointF(), thumbArea), 4, 4);
    painter.fillPath(square, Theme::surface());
    // Ended before the pixmap is shared with backdrop_, and because a painter can work on just one
    // device at a time.
    painter.end();
    backdrop_ = backdrop;
    // Blended onto the window's colour as a paint blends it, so the same
    // pixels; opaque, the pixmap has no alpha channel.
    QImage onWindowColour(backdrop.size(), QImage::Format_RGB32);
    onWindowColour.setDevicePixelRatio(ratio);
    onWindowColour.fill(Theme::windowBg());
    painter.begin(&onWindowColour);
    painter.drawPixmap(QPointF(), backdrop);
    painter.end();
    backdropOnWindow_ = QPixmap::fromImage(std::move(onWindowColour));
  }
  return onWindow ? backdropOnWindow_ : backdrop_;
}

// Paints from back to front: raised background, backdrop, photo, then ring, badges and marks over
// it. `rect` is in viewport coordinates.
void LibraryGrid::paintCell(QPainter &painter, Cell &cell, const QRectF &rect) {
  const GridCellState &state = *cell.state;
  const CellLayout parts(rect);
  painter.save();
  if (state.isHovering()) {
    QPainterPath shadow;
    shadow.addRoundedRect(rect.translated(0, 2), Theme::radius, Theme::radius);
    painter.fillPath(shadow, kit::withOpacity(Theme::shadowCard(), 0.5));
    QPainterPath raised;
    raised.addRoundedRect(rect, Theme::radius, Theme::radius);
    painter.fillPath(raised, kit::withOpacity(Theme::surfaceRaised(), 0.55));
  }

  // A hovered cell's raised background shows at the backdrop's corners;
  // every other cell lies on the window's colour.
  painter.drawPixmap(parts.thumb.topLeft(), thumbBackdrop(parts.thumb.size(), !state.isHovering()));
  if (!state.image().isNull()) {
    const QPixmap &pixmap = pixmapFor(cell, parts.thumb);
    const QSizeF shown = pixmap.deviceIndependentSize();
    // Just the photo fades, over a backdrop that is already solid; the opacity is put back at once
    // so that ring and badges do not fade with it.
    painter.setOpacity(state.thumbOpacity());
    // Centred, as the pixmap is smaller than the area when the aspect ratios differ: 80 wide in
    // 160 leaves 40 on each side.
    painter.drawPixmap(parts.thumb.center() - QPointF(shown.width() / 2, shown.height() / 2), pixmap);
    painter.setOpacity(1);
  } else if (state.placeholderVisible()) {
    kit::paintSymbol(painter, parts.placeholder, QStringLiteral("photo"), Theme::textDisabled());
  }

  if (state.selectionRingVisible()) {
    painter.setPen(QPen(Theme::accent(), 2));
    painter.setBrush(Qt::NoBrush);
    // A pen 2 wide reaches 1 to each side of its line, so moving in by 1 puts the ring's outer
    // edge on the thumbnail's edge.
    painter.drawRoundedRect(parts.thumb.adjusted(1, 1, -1, -1), 4, 4);
  }
  if (state.formatBadgeVisible()) {
    paintBadge(painter, parts.format, state.formatText(), kit::withOpacity(Theme::windowBg(), 0.78), Qt::white);
  }
  if (state.softBadgeVisible()) {
    paintBadge(painter, parts.soft, QStringLiteral("SOFT"), kit::withOpacity(Theme::warn(), 0.9), Theme::windowBg());
  }
  if (const std::optional<QString> symbol = systemImage(state.flag())) {
    kit::paintSymbol(painter, parts.flag, *symbol, cullFlagNsTint(state.flag()));
  }
  if (state.marksUnreadable()) {
    kit::paintSymbol(painter, QRectF(parts.stars.left(), parts.stars.top() - 2, 11, 11), unreadableMarksSymbol(),
                     Theme::warn());
  }
  for (int i = 0; i < state.starCount(); ++i) {
    // Stars 9 wide stand 10 apart, so five take 49 of the 50 set aside.
    kit::paintSymbol(painter, QRectF(parts.stars.left() + i * 10, parts.stars.top(), 9, 9), QStringLiteral("star.fill"),
                     Theme::warn());
  }
  if (state.filenameVisible()) {
    const QFont font = systemFont(10, false);
    painter.setFont(font);
    painter.setPen(Theme::textTertiary());
    // Cutting in the middle keeps both the start of the name and its extension readable.
    const QString text = QFontMetricsF(font).elidedText(state.filename(), Qt::ElideMiddle, parts.filename.width());
    painter.drawText(parts.filename, Qt::AlignCenter, text);
  }
  painter.restore();
}

}  // namespace vornel::library
