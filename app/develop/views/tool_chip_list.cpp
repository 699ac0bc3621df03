/*
 * Shows a column of tool chips, each a selectable button with a remove button beside it. setChips
 * first matches the number of rows to the number of chips, dropping or adding at the end, and then
 * writes each chip into the row at its position. Rows therefore stand for positions and not for
 * particular chips, and the signals report that position. The list changes nothing itself on a
 * click; the owner answers the signal and calls setChips with the new chips.
 */
#include "develop/views/tool_chip_list.h"

#include "kit/views/buttons.h"
#include "kit/views/symbol.h"
#include "kit/views/theme.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vornel::develop {

namespace {

using kit::Theme;

constexpr double padX = 8;
constexpr double padY = 5;
constexpr double gap = 6;
constexpr int chipRowGap = 4;

}  // namespace

ToolChipButton::ToolChipButton(QWidget *parent) : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ToolChipButton::setChip(const ToolChipM &chip) {
  // An equal chip costs no layout or repaint, which matters because setChips writes to every row
  // each time.
  if (chip_ == chip) return;
  chip_ = chip;
  setText(chip.title);
  setAccessibleName(chip.title);
  updateGeometry();
  update();
}

QSize ToolChipButton::sizeHint() const {
  const QFontMetricsF metrics(Theme::caption());
  // Padding, symbol, gap and title in a row: a symbol of 12 and a title of 50 give 8 + 12 + 6 + 50
  // + 8 = 84.
  const double width = padX * 2 + kit::symbolExtent(Theme::caption()) + gap + metrics.horizontalAdvance(chip_.title);
  return QSize(int(std::ceil(width)), int(std::ceil(metrics.height() + padY * 2)));
}

// A minimum width of 0 lets a long title shrink with the panel; paintEvent then cuts it with an
// ellipsis.
QSize ToolChipButton::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void ToolChipButton::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath fill;
  fill.addRoundedRect(QRectF(rect()), Theme::radiusSm, Theme::radiusSm);
  painter.fillPath(fill, chip_.selected ? Theme::surfaceActive() : Theme::surfaceRaised());
  const QColor ink = chip_.selected ? Theme::textPrimary() : Theme::textSecondary();
  const double extent = kit::symbolExtent(Theme::caption());
  const QRectF symbol(padX, (height() - extent) / 2, extent, extent);
  kit::paintSymbol(painter, symbol, chip_.symbol, ink);
  painter.setFont(Theme::caption());
  painter.setPen(ink);
  // The title takes what is left after the symbol: in a chip 120 wide with a symbol of 12, it
  // starts at 26 and is 86 wide, which leaves 8 at the right.
  const QRectF text(symbol.right() + gap, 0, width() - symbol.right() - gap - padX, height());
  painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(Theme::caption()).elidedText(chip_.title, Qt::ElideRight, text.width()));
}

ToolChipList::ToolChipList(QWidget *parent) : QWidget(parent) {
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(chipRowGap);
}

void ToolChipList::setChips(const QList<ToolChipM> &chips) {
  // The cast relies on the constructor having installed a QVBoxLayout; changing the layout there
  // means changing it here.
  auto *column = static_cast<QVBoxLayout *>(layout());
  // Rows go from the end even when a middle chip was removed: if the second of three chips goes,
  // the third row is dropped and the second row takes over the third chip.
  while (rows_.size() > chips.size()) {
    // The click that removed it may still be on its way out of the row.
    QWidget *gone = rows_.takeLast().row;
    column->removeWidget(gone);
    // Deferred deletion keeps the widget until control returns to the event loop, so it is hidden
    // to vanish at once.
    gone->hide();
    gone->deleteLater();
  }
  while (rows_.size() < chips.size()) {
    // Captured by value in the handlers below. It stays right for the row's whole life because
    // rows are added and removed only at the end.
    const qsizetype index = rows_.size();
    auto *row = new QWidget(this);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(int(gap));
    auto *select = new ToolChipButton(row);
    const double extent = kit::symbolExtent(Theme::body());
    auto *remove = new kit::SymbolButton(QStringLiteral("xmark.circle.fill"), Theme::body(), Theme::textDisabled(),
                                         QSize(int(std::ceil(extent)) + 4, int(std::ceil(extent)) + 4), row);
    remove->setCursor(Qt::PointingHandCursor);
    // The stretch gives all spare width to the chip and keeps the remove button at its own size.
    line->addWidget(select, 1);
    line->addWidget(remove);
    column->addWidget(row);
    connect(select, &QAbstractButton::clicked, this, [this, index] { emit selectRequested(index); });
    connect(remove, &QAbstractButton::clicked, this, [this, index] { emit deleteRequested(index); });
    rows_.append({row, select, remove});
  }
  // Both loops above have made the counts equal, so each index is valid in rows_; kept rows and
  // new ones are filled alike.
  for (qsizetype i = 0; i < chips.size(); ++i) {
    rows_[i].select->setChip(chips[i]);
    rows_[i].remove->setToolTip(chips[i].deleteLabel);
    rows_[i].remove->setAccessibleName(chips[i].deleteLabel);
  }
}

}  // namespace vornel::develop
