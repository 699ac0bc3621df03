#include "develop/views/develop_empty_state.h"

#include "kit/views/symbol.h"
#include "kit/views/theme.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace vornel::develop {

using kit::Theme;

namespace {

class SymbolLabel : public QWidget {
 public:
  SymbolLabel(const QString &symbol, QWidget *parent) : QWidget(parent), symbol_(symbol) {
    const int side = int(kit::symbolExtent(Theme::iconEmptyLg()));
    setFixedSize(side, side);
  }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    kit::paintSymbol(painter, QRectF(rect()), symbol_, Theme::textTertiary());
  }

 private:
  QString symbol_;
};

QLabel *textLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent) {
  auto *label = new QLabel(text, parent);
  label->setFont(font);
  label->setAlignment(Qt::AlignCenter);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  return label;
}

}  // namespace

DevelopEmptyState::DevelopEmptyState(std::function<void()> openPhoto, QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("develop.emptyState"));
  setAttribute(Qt::WA_NoSystemBackground);
  auto *column = new QVBoxLayout(this);
  column->setSpacing(8);
  column->addStretch(1);
  column->addWidget(new SymbolLabel(QStringLiteral("photo.badge.plus"), this), 0, Qt::AlignHCenter);
  column->addSpacing(4);
  auto *title = textLabel(QStringLiteral("Open a photo to begin"), Theme::titleLarge(), Theme::textPrimary(), this);
  title->setObjectName(QStringLiteral("develop.emptyState.title"));
  column->addWidget(title);
  auto *description = textLabel(QStringLiteral("Drop a photo here or choose Open Photo."), Theme::body(),
                                Theme::textSecondary(), this);
  description->setObjectName(QStringLiteral("develop.emptyState.description"));
  column->addWidget(description);
  column->addSpacing(6);
  button_ = new QPushButton(QStringLiteral("Open Photo"), this);
  button_->setObjectName(QStringLiteral("develop.emptyState.openPhoto"));
  button_->setFont(Theme::bodyStrong());
  button_->setCursor(Qt::PointingHandCursor);
  button_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                                        "border-radius: %2px; padding: 5px 14px; }"
                                        "QPushButton:hover { background: %3; }"
                                        "QPushButton:pressed { background: %4; }")
                             .arg(Theme::accent().name())
                             .arg(Theme::radius)
                             .arg(Theme::accentHi().name(), Theme::accentDeep().name()));
  connect(button_, &QPushButton::clicked, this, [openPhoto = std::move(openPhoto)] {
    if (openPhoto) openPhoto();
  });
  column->addWidget(button_, 0, Qt::AlignHCenter);
  column->addStretch(1);
}

}  // namespace vornel::develop
