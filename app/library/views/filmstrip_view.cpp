/*
 * Shows the library's navigation photos as a scrolling row of tiles that can be selected, opened
 * and dragged out, below a band that resizes it. The photo list and the known image sizes give
 * widths, the widths give positions, and hit testing, painting and loading all look tiles up in
 * those positions by index; photos_, indexById_, widths_ and layout_ therefore have to change
 * together. Arriving thumbnails may correct a width and queue a new layout. While
 * followsOpenPhoto_ is set, layout changes keep the open photo centred.
 */
#include "library/views/filmstrip_view.h"

#include "kit/views/chrome_materials.h"
#include "kit/views/motion.h"
#include "kit/views/symbol.h"
#include "kit/views/theme.h"
#include "kit/views/translucent_shape.h"
#include "library/cull_store.h"
#include "library/graded_thumb_cache.h"
#include "library/store/library_store.h"
#include "library/unreadable_marks.h"
#include "library/views/cull_flag_tint.h"
#include "library/views/filmstrip_drag_export.h"
#include "session/edit_session.h"
#include "basics/app_defaults.h"
#include "basics/app_storage_keys.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

namespace vornel::library {

using kit::Theme;
namespace keys = shell::AppStorageKeys;

namespace {

// The selection pill's floating background.
class PillSurface : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    kit::paintHudMaterial(painter, QRectF(rect()));
  }
};

}  // namespace

// The scrolling row: paints through the view and hands it its clicks.
class FilmstripRow : public QWidget {
 public:
  explicit FilmstripRow(FilmstripView &view) : QWidget(&view), view_(view) {
    setObjectName(QStringLiteral("filmstrip.row"));
    setMouseTracking(true);
  }

 protected:
  void paintEvent(QPaintEvent *event) override {
    QPainter painter(this);
    view_.paintRow(painter, event->rect());
  }
  // The pill hangs on the right edge and the scroll range depends on the width, so both are
  // settled again. Loading is asked for separately because settleOffset may merely give a running
  // scroll a new end.
  void resizeEvent(QResizeEvent *) override {
    view_.refreshPill();
    view_.settleOffset();
    view_.loadNearViewport();
  }
  // loadNearViewport does nothing while the row is hidden, so this is where its tiles are first
  // asked for.
  void showEvent(QShowEvent *) override {
    view_.settleOffset();
    view_.loadNearViewport();
  }
  void wheelEvent(QWheelEvent *event) override {
    // Touchpads report pixels, wheels eighths of a degree: a notch of 120 becomes 60 points. The
    // larger axis wins, so a plain vertical wheel scrolls the strip sideways.
    const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() / 2 : event->pixelDelta();
    const int step = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
    // Both the running scroll and the following are given up; otherwise the next animation step or
    // layout would pull the strip back to the open photo.
    view_.scroll_->stop();
    view_.followsOpenPhoto_ = false;
    view_.setScrollOffset(view_.offset_ - step);
    event->accept();
  }
  void mousePressEvent(QMouseEvent *event) override {
    if (event->button() != Qt::LeftButton) return;
    const std::optional<int> index = view_.indexAt(event->position().x() + view_.offset_);
    if (!index) return;
    // Only the open photo's tile can be dragged out.
    pressOnOpenPhoto_ = view_.library_.session().photoPath() == view_.photos_.at(*index).id;
    pressPosition_ = event->position();
    // The click comes after pressOnOpenPhoto_ is decided, since it may open this very photo: the
    // press that opens a photo doesn't also arm a drag.
    view_.clickAt(*index, event->modifiers());
  }
  void mouseReleaseEvent(QMouseEvent *event) override {
    if (event->button() != Qt::LeftButton) return;
    pressOnOpenPhoto_ = false;
    // Harmless when no export is waiting; otherwise the file is thrown away when it arrives.
    view_.dragExport_->buttonReleased();
  }
  void mouseMoveEvent(QMouseEvent *event) override {
    if (pressOnOpenPhoto_ && event->buttons().testFlag(Qt::LeftButton) &&
        (event->position() - pressPosition_).manhattanLength() >= QApplication::startDragDistance()) {
      // Cleared so that one press begins at most one export, however far the pointer travels.
      pressOnOpenPhoto_ = false;
      view_.dragExport_->begin();
      return;
    }
    const std::optional<int> index = view_.indexAt(event->position().x() + view_.offset_);
    std::optional<QString> hovered;
    if (index) hovered = view_.photos_.at(*index).id;
    // Moves within one tile end here, without a new tooltip or a repaint.
    if (hovered == view_.hoveredId_) return;
    view_.hoveredId_ = hovered;
    setToolTip(index ? view_.tileTooltip(view_.photos_.at(*index)) : QString());
    update();
  }
  void leaveEvent(QEvent *) override {
    view_.hoveredId_.reset();
    update();
  }
  void contextMenuEvent(QContextMenuEvent *event) override {
    if (const std::optional<int> index = view_.indexAt(event->pos().x() + view_.offset_))
      view_.contextMenuAt(*index, event->globalPos());
  }

 private:
  FilmstripView &view_;
  bool pressOnOpenPhoto_ = false;
  QPointF pressPosition_;
};

FilmstripView::FilmstripView(LibraryStore &library, ThumbnailProvider &provider, QWidget *parent)
    : QWidget(parent), library_(library), loader_(provider), scroll_(std::make_unique<QVariantAnimation>()) {
  setObjectName(QStringLiteral("develop.filmstrip"));
  band_ = new FilmstripResizeBand(library_.defaults(), this);
  row_ = new FilmstripRow(*this);
  // Becomes a child of the row, which is also its drag source, so the row has to exist first.
  dragExport_ = new FilmstripDragExport(library_, row_);
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(band_);
  column->addWidget(row_);

  // The pill floats over the tiles outside any layout; refreshPill sizes and places it by hand.
  pill_ = new PillSurface(row_);
  pill_->setObjectName(QStringLiteral("filmstrip.pill"));
  pill_->hide();
  pillLabel_ = new QLabel(pill_);
  pillLabel_->setFont(Theme::captionStrong());
  QPalette labelPalette = pillLabel_->palette();
  labelPalette.setColor(QPalette::WindowText, Theme::textSecondary());
  pillLabel_->setPalette(labelPalette);
  syncButton_ = new QPushButton(QStringLiteral("Sync Settings…"), pill_);
  syncButton_->setFlat(true);
  syncButton_->setFont(Theme::captionStrong());
  syncButton_->setCursor(Qt::PointingHandCursor);
  QPalette buttonPalette = syncButton_->palette();
  buttonPalette.setColor(QPalette::ButtonText, Theme::accent());
  syncButton_->setPalette(buttonPalette);
  auto *pillRow = new QHBoxLayout(pill_);
  pillRow->setContentsMargins(12, 6, 12, 6);
  pillRow->setSpacing(10);
  pillRow->addWidget(pillLabel_);
  pillRow->addWidget(syncButton_);
  connect(syncButton_, &QPushButton::clicked, this, [this] { library_.presentSyncSettingsScope(); });

  connect(scroll_.get(), &QVariantAnimation::valueChanged, this,
          [this](const QVariant &value) { setScrollOffset(value.toDouble()); });
  // During the last step the animation still counts as running, which limits loading to the screen
  // at the target. This call brings in the screens either side.
  connect(scroll_.get(), &QVariantAnimation::finished, this, &FilmstripView::loadNearViewport);

  connect(&library_, &LibraryStore::visibleOrderChanged, this, &FilmstripView::reloadPhotos);
  connect(&library_, &LibraryStore::gridSelectionsChanged, this, [this] {
    refreshPill();
    row_->update();
  });
  connect(&library_, &LibraryStore::autoSyncEnabledChanged, row_, qOverload<>(&QWidget::update));
  connect(&library_.cullStore(), &CullStore::statesChanged, row_, qOverload<>(&QWidget::update));
  connect(&library_.gradedThumbCache(), &GradedThumbCache::entriesChanged, this, &FilmstripView::followGradedThumbs);
  connect(&library_, &LibraryStore::photoFilePutRight, this, [this](const QString &path) { reloadTiles({path}); });
  connect(&loader_, &ThumbnailLoader::loaded, this, &FilmstripView::accept);
  connect(&library_.session(), &session::EditSession::photoPathChanged, this, &FilmstripView::followOpenPhoto);
  // The resize band only writes the height setting; the strip hears of it here, as it does when
  // the setting is changed elsewhere.
  connect(&library_.defaults(), &shell::AppDefaults::changed, this, [this](const QString &key) {
    if (key == keys::filmstripHeight) relayout();
    if (key == keys::showEXIFChips) row_->update();
  });
  // Comes last because it lays out and shows or hides the band, the row and the pill.
  reloadPhotos();
}

FilmstripView::~FilmstripView() = default;

QWidget *FilmstripView::row() const { return row_; }

double FilmstripView::tileHeight() const {
  return filmstrip::tileHeight(library_.defaults().number(keys::filmstripHeight));
}

double FilmstripView::rowHeight() const { return filmstrip::rowHeight(tileHeight()); }

// Without photos the strip asks for no height at all, so it takes no room in the window.
QSize FilmstripView::sizeHint() const {
  if (photos_.isEmpty()) return {0, 0};
  return {400, int(std::ceil(filmstrip::handleHeight + rowHeight()))};
}

std::optional<QRectF> FilmstripView::tileRect(const QString &photoId) const {
  const auto found = indexById_.constFind(photoId);
  if (found == indexById_.constEnd()) return std::nullopt;
  return tileRectAt(*found, tileHeight());
}

// The result is in the row's coordinates, with the scroll offset taken off. The tile is centred
// vertically: a row of 100 with a tile of 80 gives (100 - 8 - 80) / 2 + 4 = 10 points above and 10
// below.
QRectF FilmstripView::tileRectAt(int index, double tileHeight) const {
  const double top = (filmstrip::rowHeight(tileHeight) - 8 - tileHeight) / 2 + 4;
  return QRectF(layout_.lefts[index] - offset_, top, layout_.widths[index], tileHeight);
}

// Content narrower than the row leaves nothing to scroll: 500 points of tiles in a row of 800 give
// 0, not -300.
double FilmstripView::maxOffset() const { return std::max(0.0, layout_.contentWidth - row_->width()); }

void FilmstripView::setScrollOffset(double offset) {
  const double clamped = std::clamp(offset, 0.0, maxOffset());
  if (clamped != offset_) {
    offset_ = clamped;
    row_->update();
  }
  // Runs even when the offset stays the same, since callers also come here after the layout or the
  // row's width has changed.
  loadNearViewport();
}

double FilmstripView::scrollTarget() const {
  return scroll_->state() == QAbstractAnimation::Running ? scroll_->endValue().toDouble() : offset_;
}

void FilmstripView::reloadPhotos() {
  photos_ = library_.navigationPhotos();
  indexById_.clear();
  indexById_.reserve(photos_.size());
  for (int i = 0; i < photos_.size(); ++i) indexById_.insert(photos_.at(i).id, i);
  // Laid out before the row shows: showing it loads the tiles near the
  // viewport, which reads the layout of these photos.
  relayout();
  const bool shown = !photos_.isEmpty();
  band_->setVisible(shown);
  row_->setVisible(shown);
  refreshPill();
}

// Works out every width afresh, as the tile height affects them all. imageSizes_ outlives the
// images themselves, so a tile whose thumbnail was let go keeps its proportions; a photo not seen
// yet gets the width tileWidth gives for no size.
void FilmstripView::relayout() {
  const double tile = tileHeight();
  widths_.clear();
  widths_.reserve(photos_.size());
  for (const LibraryPhoto &photo : std::as_const(photos_)) {
    const auto size = imageSizes_.constFind(photo.id);
    widths_.append(
        filmstrip::tileWidth(tile, size == imageSizes_.constEnd() ? std::nullopt : std::optional<QSize>(*size)));
  }
  layOutTiles();
}

void FilmstripView::layOutTiles() {
  // Any layout serves a queued one too: the queued call finds the flag down and does nothing.
  layoutQueued_ = false;
  layout_ = filmstrip::layoutRow(widths_);
  row_->setFixedHeight(photos_.isEmpty() ? 0 : int(std::ceil(rowHeight())));
  setFixedHeight(sizeHint().height());
  // The content may have become shorter than the current offset allows, or the open photo may have
  // moved.
  settleOffset();
  row_->update();
}

void FilmstripView::refreshPill() {
  const int selected = int(library_.gridSelections().size());
  // A single selected photo has nothing to sync to, so the pill starts at two.
  const bool shown = selected > 1 && !photos_.isEmpty();
  if (shown) {
    pillLabel_->setText(filmstrip::pillText(selected));
    syncButton_->setToolTip(filmstrip::pillTooltip(selected));
    pill_->adjustSize();
    pill_->move(int(row_->width() - pill_->width() - filmstrip::tileSpacing), int(filmstrip::tileSpacing));
    // The entrance plays only when the pill appears; a change of count while it shows just resizes
    // and moves it.
    if (!pill_->isVisible()) {
      pill_->show();
      pill_->raise();
      kit::enterWithMotion(pill_, QPoint(0, -int(filmstrip::tileSpacing)), kit::Motion::surface());
    }
  } else {
    pill_->hide();
  }
}

void FilmstripView::followOpenPhoto() {
  row_->update();
  const std::optional<double> offset = openPhotoCentredOffset();
  // A photo that isn't in the strip can't be followed, so later layouts leave the offset where it
  // is.
  followsOpenPhoto_ = offset.has_value();
  // A hidden row centres as it shows and is laid out.
  if (offset && row_->isVisible()) animateTo(*offset);
}

std::optional<double> FilmstripView::openPhotoCentredOffset() const {
  const std::optional<QString> &path = library_.session().photoPath();
  if (!path) return std::nullopt;
  // The session's path is looked up directly because a photo's id in the strip is its path.
  const auto found = indexById_.constFind(*path);
  if (found == indexById_.constEnd()) return std::nullopt;
  return filmstrip::centredOffset(layout_, *found, row_->width());
}

void FilmstripView::settleOffset() {
  // A scroll under way gets a new end instead of being cut short. A resting strip jumps to the
  // centred offset or, when not following, is clamped again: an offset of 900 with a new maximum
  // of 700 becomes 700.
  const std::optional<double> centred = followsOpenPhoto_ ? openPhotoCentredOffset() : std::nullopt;
  if (centred && scroll_->state() == QAbstractAnimation::Running)
    scroll_->setEndValue(*centred);
  else
    setScrollOffset(centred.value_or(offset_));
}

void FilmstripView::animateTo(double offset) {
  scroll_->stop();
  const std::optional<kit::MotionSpec> motion = kit::Motion::surface();
  // Without a motion, or with one of no length, the strip jumps.
  if (!motion || motion->durationMs <= 0) {
    setScrollOffset(offset);
    return;
  }
  {
    // A stopped animation answers new ends with the value at its stopped
    // time, and starts from the offset the strip is at: neither moves it.
    const QSignalBlocker quiet(scroll_.get());
    scroll_->setStartValue(offset_);
    scroll_->setEndValue(offset);
    scroll_->setDuration(motion->durationMs);
    scroll_->setEasingCurve(motion->easing);
    scroll_->start();
  }
  // The signals were blocked during the start, so no step has loaded anything yet; this asks for
  // the tiles at the destination right away.
  loadNearViewport();
}

// Takes a position along the whole content, so callers add the scroll offset first. With lefts 10
// and 120 and widths of 100, 130 finds tile 1, while 115 lands after tile 0 ends at 110 and finds
// nothing, as does 5, before the first tile.
std::optional<int> FilmstripView::indexAt(double rowX) const {
  const auto next = std::upper_bound(layout_.lefts.cbegin(), layout_.lefts.cend(), rowX);
  if (next == layout_.lefts.cbegin()) return std::nullopt;
  const int index = int(next - layout_.lefts.cbegin()) - 1;
  if (rowX > layout_.lefts[index] + layout_.widths[index]) return std::nullopt;
  return index;
}

// First lets go of what is far from both the current offset and the scroll's destination, then
// asks for what is missing near the destination. The range kept is wider than the range loaded, so
// small movements back and forth don't drop and reload the same tiles.
void FilmstripView::loadNearViewport() {
  if (photos_.isEmpty() || !row_->isVisible()) return;
  const double width = std::max(1, row_->width());
  // A centring scroll passes the tiles between too fast to show them: it
  // loads around where it is heading and keeps what is around where it is.
  const double target = scrollTarget();
  const auto isFar = [&](int i) {
    // An id that has left the strip is looked up as -1 and counts as far, which clears out removed
    // photos.
    if (i < 0) return true;
    const double left = layout_.lefts[i], right = left + layout_.widths[i];
    // With a row of 1000 at offset 5000, tiles touching 3000 to 8000 are kept: two screens either
    // side of the one shown.
    const auto outside = [&](double at) { return right < at - 2 * width || left > at + 3 * width; };
    return outside(offset_) && outside(target);
  };
  // Far tiles let go of their images and their pending loads.
  for (auto it = images_.begin(); it != images_.end();) {
    if (isFar(indexById_.value(it.key(), -1))) {
      // The face and the graded mark describe the image and go with it; its size stays in
      // imageSizes_ for the layout.
      faces_.remove(it.key());
      graded_.remove(it.key());
      it = images_.erase(it);
    } else {
      ++it;
    }
  }
  for (const QString &id : loader_.loading())
    if (isFar(indexById_.value(id, -1))) loader_.cancel(id);
  // The screens either side of the target wait until the scroll is there.
  const bool centring = scroll_->state() == QAbstractAnimation::Running;
  // For a target of 5000 and a width of 1000, a resting strip loads 4000 to 7000 and a centring
  // one only 5000 to 6000.
  const double nearFrom = centring ? target : target - width, nearTo = target + (centring ? 1 : 2) * width;
  auto first = std::upper_bound(layout_.lefts.cbegin(), layout_.lefts.cend(), nearFrom);
  // Starts one tile before the first that begins past nearFrom, because that tile may reach into
  // the range.
  for (int i = std::max(0, int(first - layout_.lefts.cbegin()) - 1); i < photos_.size() && layout_.lefts[i] < nearTo;
       ++i) {
    const LibraryPhoto &photo = photos_.at(i);
    // An empty image counts as present, so a photo without a picture isn't asked for again on
    // every scroll.
    if (images_.contains(photo.id) || loader_.isLoading(photo.id)) continue;
    // A graded picture is preferred to the plain thumbnail, and graded_ remembers which tiles show
    // one.
    if (std::optional<QImage> graded = library_.gradedThumbCache().image(photo.id)) {
      graded_.insert(photo.id);
      accept(photo.id, *graded);
    } else if (std::optional<QImage> image = loader_.load(photo.id, photo.url, filmstrip::thumbnailPixels)) {
      // A thumbnail seen before shows at once, without a round trip through
      // the event loop.
      accept(photo.id, *image);
    }
  }
}

void FilmstripView::followGradedThumbs() {
  // Includes the tiles that showed a graded picture until now: if its entry is gone from the
  // cache, they fall back to the plain thumbnail. graded_ is emptied first because the reload
  // fills it again.
  QSet<QString> changed = std::exchange(graded_, {});
  for (const QString &id : library_.gradedThumbCache().entries().keys()) changed.insert(id);
  reloadTiles(changed);
}

void FilmstripView::reloadTiles(const QSet<QString> &photoIds) {
  for (const QString &id : photoIds) {
    images_.remove(id);
    faces_.remove(id);
    graded_.remove(id);
    // A load still under way would make loadNearViewport skip the photo, so it is cancelled to be
    // asked for afresh.
    loader_.cancel(id);
  }
  loadNearViewport();
  row_->update();
}

void FilmstripView::accept(const QString &photoId, const QImage &image) {
  // A photo the provider gave nothing for keeps its spinner: no retry while
  // the strip lives.
  images_.insert(photoId, image);
  // The face was cut from the previous image, and face() doesn't compare images.
  faces_.remove(photoId);
  if (image.isNull()) return;
  // An unknown photo gives an invalid size, which differs from that of a real image, so a first
  // thumbnail leads to a layout.
  const QSize before = imageSizes_.value(photoId);
  imageSizes_.insert(photoId, image.size());
  const int index = indexById_.value(photoId, -1);
  if (before == image.size() || index < 0) {
    row_->update();
    return;
  }
  widths_[index] = filmstrip::tileWidth(tileHeight(), image.size());
  // One layout serves all the thumbnails accepted before the event loop runs again. It must not
  // happen here: loadNearViewport calls accept while walking layout_, and a layout would replace
  // that and start loading again from within.
  if (std::exchange(layoutQueued_, true)) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // A direct layout in the meantime has already used the new widths.
        if (layoutQueued_) layOutTiles();
      },
      Qt::QueuedConnection);
}

void FilmstripView::clickAt(int index, Qt::KeyboardModifiers modifiers) {
  // A copy, because selecting may lead to photos_ being replaced before the photo is opened.
  const LibraryPhoto photo = photos_.at(index);
  const filmstrip::Click click = filmstrip::clickFor(modifiers);
  library_.handleGridSelect(photo.id, click.mode);
  if (click.opens) library_.open(photo);
}

void FilmstripView::contextMenuAt(int index, const QPoint &globalPos) {
  const QString &id = photos_.at(index).id;
  const QSet<QString> &selected = library_.gridSelections();
  // With A and B selected, a menu on A targets both, while one on C targets C alone and leaves the
  // selection as it is.
  const GridContextTargets targets{selected.contains(id) ? selected : QSet<QString>{id}, id};
  if (onContextMenu) onContextMenu(targets, globalPos);
}

void FilmstripView::paintRow(QPainter &painter, const QRect &area) {
  kit::paintInstrumentShelf(painter, QRectF(row_->rect()));
  if (photos_.isEmpty()) return;
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const double tile = tileHeight();
  const QTransform toDevice = painter.deviceTransform();
  const QTransform toPoints = toDevice.inverted();
  // The strip is only ever scaled, never turned: pixels per point.
  const qreal ratio = toDevice.m11();
  // QRect's right() is the last pixel inside, hence the 1: an area of 100 from 0 at offset 250
  // covers 250 to 350.
  const double from = area.left() + offset_, to = area.right() + offset_ + 1;
  auto first = std::upper_bound(layout_.lefts.cbegin(), layout_.lefts.cend(), from);
  for (int i = std::max(0, int(first - layout_.lefts.cbegin()) - 1); i < photos_.size() && layout_.lefts[i] < to; ++i) {
    // Each tile on whole device pixels, so its pictures blit as they are.
    const QRectF exact = toDevice.mapRect(tileRectAt(i, tile));
    // Edges are rounded rather than sizes: 10.4 to 90.6 becomes 10 to 91, so tiles of equal width
    // may differ by a pixel and use separate pictures.
    const QRectF pixels(QPointF(std::round(exact.left()), std::round(exact.top())),
                        QPointF(std::round(exact.right()), std::round(exact.bottom())));
    if (pixels.isEmpty()) continue;
    paintTile(painter, toPoints.mapRect(pixels), {pixels.size().toSize(), ratio}, photos_.at(i));
  }
}

QString FilmstripView::tileTooltip(const LibraryPhoto &photo) const {
  return filmstrip::tileTooltip(photo.filename, library_.session().photoPath() == photo.id,
                                library_.cullStore().unreadable().value(photo.id));
}

// Paints from back to front: hover shadow, face or blank, marks and badges, then wash and border.
// The look's opacity holds for all of them until the painter is restored.
void FilmstripView::paintTile(QPainter &painter, const QRectF &rect, const FilmstripTilePictures::Tile &tile,
                              const LibraryPhoto &photo) {
  const bool active = library_.session().photoPath() == photo.id;
  const bool selected = library_.gridSelections().contains(photo.id);
  const filmstrip::TileLook look = filmstrip::tileLook(active, selected, library_.autoSyncEnabled());
  painter.save();
  painter.setOpacity(look.opacity);
  if (hoveredId_ == photo.id) {
    QPainterPath shadow;
    shadow.addRoundedRect(rect.translated(0, 2).adjusted(-1, -1, 1, 1), Theme::radius + 1, Theme::radius + 1);
    kit::fillTranslucentPath(painter, shadow, Theme::shadowCard());
  }
  const QImage image = images_.value(photo.id);
  if (!image.isNull()) {
    painter.drawImage(rect.topLeft(), face(photo.id, tile, image));
  } else {
    // Reached both while a thumbnail is on its way and when there is none to show.
    painter.drawImage(rect.topLeft(), tilePictures_.blank(tile, Theme::canvas()));
    const double extent = 14;
    kit::paintSymbol(painter, QRectF(rect.center() - QPointF(extent / 2, extent / 2), QSizeF(extent, extent)),
                     QStringLiteral("photo"), Theme::textDisabled());
  }

  const PhotoCullState cull = library_.cullStore().state(photo.id);
  if (library_.cullStore().unreadable().contains(photo.id))
    kit::paintSymbol(painter, QRectF(rect.left() + 3, rect.bottom() - 12, 10, 10), unreadableMarksSymbol(),
                     Theme::warn());
  if (const std::optional<QString> symbol = systemImage(cull.flag)) {
    const QRectF badge(rect.left() + 4, rect.top() + 4, 20, 20);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kit::withOpacity(Theme::windowBg(), 0.82));
    painter.drawEllipse(badge);
    kit::paintSymbol(painter, badge.adjusted(4, 4, -4, -4), *symbol, cullFlagTint(cull.flag));
  }
  // Stars are 8 wide and 9 apart, so the third starts 3 + 2 * 9 = 21 points from the tile's left
  // edge.
  for (int i = 0; i < cull.rating; ++i)
    kit::paintSymbol(painter, QRectF(rect.left() + 3 + i * 9, rect.bottom() - 11, 8, 8), QStringLiteral("star.fill"),
                     Theme::warn());
  if (photo.isRaw && library_.defaults().truth(keys::showEXIFChips)) {
    painter.setFont(Theme::badgeStar());
    const QFontMetricsF metrics(Theme::badgeStar());
    const QString raw = QStringLiteral("RAW");
    // Sized to the text, with 4 points of room left and right and 2 above and below.
    const QSizeF size(metrics.horizontalAdvance(raw) + 8, metrics.height() + 4);
    const QRectF badge(QPointF(rect.right() - 3 - size.width(), rect.top() + 3), size);
    QPainterPath back;
    back.addRoundedRect(badge, 2, 2);
    painter.fillPath(back, kit::withOpacity(Theme::windowBg(), 0.78));
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, raw);
  }
  const QColor ink = look.border == filmstrip::BorderInk::White ? QColor(Qt::white)
                     : look.border == filmstrip::BorderInk::Accent
                         ? Theme::accent()
                         : kit::withOpacity(Qt::white, Theme::hairlineOpacity);
  const QColor wash = look.wash ? kit::withOpacity(Theme::accent(), 0.18) : QColor(Qt::transparent);
  // Drawn last, so the wash tints the marks as well and the border stays unbroken.
  painter.drawImage(rect.topLeft(), tilePictures_.overlay(tile, {wash, ink, look.borderWidth}));
  painter.restore();
}

// Keeps one face per photo and cuts it again when the tile's size, the pixel ratio or the canvas
// colour changes. The reference holds only until faces_ changes.
const QImage &FilmstripView::face(const QString &photoId, const FilmstripTilePictures::Tile &tile,
                                  const QImage &image) {
  const QColor canvas = Theme::canvas();
  Face &face = faces_[photoId];
  if (face.tile != tile || face.canvas != canvas) face = {tile, canvas, tilePictures_.face(tile, canvas, image)};
  return face.picture;
}

// ---- the resize band ----

FilmstripResizeBand::FilmstripResizeBand(shell::AppDefaults &defaults, QWidget *parent)
    : QWidget(parent), defaults_(defaults) {
  setObjectName(QStringLiteral("filmstrip.resizeHandle"));
  setFixedHeight(int(filmstrip::handleHeight));
  setToolTip(QStringLiteral("Drag to resize filmstrip"));
}

QSize FilmstripResizeBand::sizeHint() const { return {100, int(filmstrip::handleHeight)}; }

void FilmstripResizeBand::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double middle = height() / 2.0;
  painter.fillRect(QRectF(0, middle - 0.5, width(), 1), kit::withOpacity(Qt::white, Theme::hairlineOpacity));
  if (!hovering_) return;
  QPainterPath grip;
  grip.addRoundedRect(QRectF(width() / 2.0 - 18, middle - 1.5, 36, 3), 1.5, 1.5);
  painter.fillPath(grip, Theme::textDisabled());
}

void FilmstripResizeBand::enterEvent(QEnterEvent *) {
  hovering_ = true;
  update();
}

void FilmstripResizeBand::leaveEvent(QEvent *) {
  hovering_ = false;
  update();
}

void FilmstripResizeBand::mousePressEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton) return;
  // Holding a start height is what marks a drag as under way; moves without one are ignored.
  dragStartHeight_ = defaults_.number(keys::filmstripHeight);
  // Taken in screen coordinates, because the band itself may move as the strip changes height.
  dragStartY_ = event->globalPosition().y();
}

void FilmstripResizeBand::mouseMoveEvent(QMouseEvent *event) {
  if (!dragStartHeight_) return;
  // Measured from where the drag began rather than from the last move, so rounding doesn't add up.
  // Each write reaches the strip through the settings' changed signal, which resizes it during the
  // drag.
  defaults_.setValue(keys::filmstripHeight,
                     filmstrip::resizedHeight(*dragStartHeight_, event->globalPosition().y() - dragStartY_));
}

void FilmstripResizeBand::mouseReleaseEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton) dragStartHeight_.reset();
}

}  // namespace vornel::library
