/*
 * Builds the bar above the grid, with the title and photo count, the filter, sort and rating
 * controls and the thumbnail size slider. The filter, sort and rating controls write a choice
 * straight to the store, and refresh() reads it back, so what they show follows the store. The
 * slider differs: it reports to the bar's owner through onThumbSize, and refresh() never moves it.
 * Widgets that make sense only with photos present are collected in scopeItems_ and shown or
 * hidden together.
 */
#include "library/views/library_pane_toolbar.h"

#include "kit/views/accessible_factory.h"
#include "kit/views/chip.h"
#include "kit/views/elided_label.h"
#include "kit/views/theme.h"
#include "kit/views/themed_label.h"
#include "library/grid_filter.h"
#include "library/grid_sort.h"
#include "photos/photo_cull_state.h"
#include "library/store/library_pane_state.h"
#include "library/store/library_store.h"
#include "kit/gui/symbol_icon.h"

#include <QAccessibleWidget>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

#include <cmath>

namespace vornel::library {

using kit::Theme;

namespace {

// The factory recognises the button by this name, so the button must be given exactly this one.
const QString directionName = QStringLiteral("library.toolbar.sortDirection");

// Screen readers hear the direction itself as the button's value.
class DirectionAccessible : public QAccessibleWidget {
 public:
  explicit DirectionAccessible(QWidget *button) : QAccessibleWidget(button, QAccessible::Button) {}

  QString text(QAccessible::Text t) const override {
    // The value comes from a dynamic property that refresh() sets, so the property name has to
    // match there.
    if (t == QAccessible::Value) return widget()->property("directionText").toString();
    return QAccessibleWidget::text(t);
  }
};

// Qt offers objects of many kinds to a factory. Returning null leaves the others, including other
// tool buttons, to the remaining factories.
QAccessibleInterface *directionFactory(const QString &, QObject *object) {
  auto *button = qobject_cast<QToolButton *>(object);
  if (button && button->objectName() == directionName) return new DirectionAccessible(button);
  return nullptr;
}

}  // namespace

LibraryPaneToolbar::LibraryPaneToolbar(LibraryStore &store, double thumbSize, QWidget *parent)
    : ChromeBar(parent), store_(store) {
  // Installed before the button is created, because Qt keeps the interface it first makes for an
  // object and would not ask again.
  kit::installAccessibleFactory<directionFactory>();
  setObjectName(QStringLiteral("library.toolbar"));

  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(int(Theme::padWindow), int(Theme::padInner), int(Theme::padWindow), int(Theme::padInner));
  row->setSpacing(int(Theme::padContent));

  // The title group keeps its width before the other items shrink.
  auto *titleGroup = new QHBoxLayout;
  titleGroup->setSpacing(6);
  auto *title = new kit::ElidedLabel(Theme::label(), Theme::textPrimary(), this);
  title->setObjectName(QStringLiteral("library.toolbar.title"));
  title->setFloor(kit::ElidedLabel::Floor::ellipses);
  // Elided only once nothing else can give way.
  title->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
  title_ = title;
  titleGroup->addWidget(title, 1);
  count_ = kit::themedLabel({}, Theme::caption(), Theme::textTertiary(), this);
  count_->setObjectName(QStringLiteral("library.toolbar.count"));
  titleGroup->addWidget(count_);
  row->addLayout(titleGroup, 1);

  // Records the widget and hands it back, so the call can wrap an addWidget() argument. A new
  // control that skips it stays visible when there are no photos.
  auto scoped = [this](QWidget *widget) {
    scopeItems_.append(widget);
    return widget;
  };
  row->addWidget(scoped(verticalDivider(this)));

  auto *chipRow = new QWidget(this);
  auto *chips = new QHBoxLayout(chipRow);
  chips->setContentsMargins(0, 0, 0, 0);
  chips->setSpacing(5);
  for (const GridFilter filter : gridFilterTexts.allCases()) {
    // The chip's label is the filter's raw value, and refresh() finds the active chip by comparing
    // that label, so the two must stay the same text.
    auto *chip = new kit::Chip(gridFilterTexts.rawValue(filter), {}, false, chipRow);
    chip->setObjectName(QStringLiteral("library.filter.") + gridFilterTexts.rawValue(filter));
    // A click only tells the store; which chip is marked active is settled in refresh().
    connect(chip, &QAbstractButton::clicked, this, [this, filter] { store_.setGridFilter(filter); });
    chips->addWidget(chip);
    chips_.append(chip);
  }
  row->addWidget(scoped(chipRow));

  row->addItem(new QSpacerItem(int(Theme::padInner), 0, QSizePolicy::Expanding, QSizePolicy::Minimum));

  row->addWidget(
      scoped(symbolLabel(QStringLiteral("arrow.up.arrow.down"), Theme::caption(), Theme::textTertiary(), this)));

  sort_ = new QComboBox(this);
  sort_->setObjectName(QStringLiteral("library.toolbar.sort"));
  sort_->setFixedWidth(100);
  sort_->setToolTip(QStringLiteral("Sort order"));
  sort_->setAccessibleName(QStringLiteral("Sort order"));
  // Each item carries its enum value as data, and reading and selecting both go through that data,
  // so the order of the rows is free to differ from the enum.
  for (const GridSort sort : gridSortTexts.allCases()) sort_->addItem(gridSortTexts.rawValue(sort), int(sort));
  // The activated signal comes only from a user's choice, not from setCurrentIndex(), so refresh()
  // can set the box without writing back to the store. The rating box relies on the same.
  connect(sort_, &QComboBox::activated, this,
          [this](int index) { store_.setGridSort(GridSort(sort_->itemData(index).toInt())); });
  row->addWidget(scoped(sort_));

  direction_ = new QToolButton(this);
  direction_->setObjectName(directionName);
  direction_->setAutoRaise(true);
  direction_->setAccessibleName(QStringLiteral("Sort direction"));
  connect(direction_, &QToolButton::clicked, this, [this] {
    // The flip starts from the store's direction at the time of the click, not from what the
    // button shows.
    store_.setGridSortDirection(store_.gridSortDirection() == GridSortDirection::ascending
                                    ? GridSortDirection::descending
                                    : GridSortDirection::ascending);
  });
  row->addWidget(scoped(direction_));

  minimumRating_ = new QComboBox(this);
  minimumRating_->setObjectName(QStringLiteral("library.toolbar.minimumRating"));
  minimumRating_->setFixedWidth(74);
  minimumRating_->setToolTip(QStringLiteral("Minimum-rating filter"));
  minimumRating_->setAccessibleName(QStringLiteral("Minimum-rating filter"));
  // The value 0 is the entry for no minimum; the loop below adds one entry per rating, so n = 3
  // reads ★≥3 and carries 3.
  minimumRating_->addItem(QStringLiteral("★ Any"), 0);
  for (int n = 1; n <= PhotoCullState::maxRating; ++n) minimumRating_->addItem(QStringLiteral("★≥%1").arg(n), n);
  connect(minimumRating_, &QComboBox::activated, this,
          [this](int index) { store_.setGridMinimumRating(minimumRating_->itemData(index).toInt()); });
  row->addWidget(scoped(minimumRating_));

  row->addWidget(scoped(verticalDivider(this)));

  auto *sizeRow = new QWidget(this);
  sizeRow->setToolTip(QStringLiteral("Thumbnail size"));
  auto *sizes = new QHBoxLayout(sizeRow);
  sizes->setContentsMargins(0, 0, 0, 0);
  sizes->setSpacing(int(Theme::padInner));
  sizes->addWidget(symbolLabel(QStringLiteral("photo"), Theme::caption(), Theme::textTertiary(), sizeRow));
  size_ = new QSlider(Qt::Horizontal, sizeRow);
  size_->setObjectName(QStringLiteral("library.toolbar.thumbSize"));
  size_->setAccessibleName(QStringLiteral("Thumbnail size"));
  // 130 wide while the bar has room; narrower before the title would elide.
  size_->setMinimumWidth(60);
  size_->setMaximumWidth(130);
  size_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  size_->setRange(100, 260);
  size_->setSingleStep(1);
  {
    // A stored size outside the range shows at its end, and stays the
    // pane's size until the slider moves.
    const QSignalBlocker quiet(size_);
    // The size is rounded to a whole step and held to the range: 159.6 shows as 160 and 300 as
    // 260, while the pane keeps its own value.
    size_->setValue(int(std::lround(thumbSize)));
  }
  // The callback is called without a check, so the bar's owner has to set it before the slider can
  // move.
  connect(size_, &QSlider::valueChanged, this, [this](int value) { onThumbSize(value); });
  sizes->addWidget(size_);
  sizes->addWidget(symbolLabel(QStringLiteral("square.grid.2x2"), Theme::body(), Theme::textTertiary(), sizeRow));
  row->addWidget(scoped(sizeRow));

  refresh();
}

void LibraryPaneToolbar::refresh() {
  const FolderModel &folders = store_.folders();
  title_->setText(paneTitle(folders));
  count_->setText(paneCountText(folders));
  const bool scope = !folders.photos().isEmpty();
  for (QWidget *item : std::as_const(scopeItems_)) item->setVisible(scope);
  // Hidden controls keep their old values; the next refresh with photos brings them up to date.
  if (!scope) return;

  // Each chip is set, not just the chosen one, so the previously active chip is switched off.
  for (kit::Chip *chip : std::as_const(chips_))
    chip->setActive(chip->text() == gridFilterTexts.rawValue(store_.gridFilter()));
  // A value with no matching item gives -1 from findData(), which leaves the box with no
  // selection.
  sort_->setCurrentIndex(sort_->findData(int(store_.gridSort())));
  minimumRating_->setCurrentIndex(minimumRating_->findData(store_.gridMinimumRating()));

  const GridSortDirection direction = store_.gridSortDirection();
  direction_->setIcon(kit::symbolIcon(systemImage(direction)));
  direction_->setProperty("directionText", gridSortDirectionTexts.rawValue(direction));
  // The tooltip names what a click will do, while the spoken value names the present order:
  // ascending is paired with "Sort descending".
  direction_->setToolTip(direction == GridSortDirection::ascending ? QStringLiteral("Sort descending")
                                                                   : QStringLiteral("Sort ascending"));
}

}  // namespace vornel::library
