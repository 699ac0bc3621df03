/*
 * Lays out the export dialog at a fixed size and turns keys and close requests into calls on the
 * controller. The constructor stacks header, body and footer, then subscribes to the controller,
 * whose changes refresh the title and the close button's tooltip. What Return and Escape do is
 * read from the footer's current line, so the sheet keeps no export state of its own. No handler
 * here hides the dialog itself.
 */
#include "export/views/export_sheet.h"

#include "export/controller/export_controller.h"
#include "export/controller/export_sheet_preview.h"
#include "export/controller/export_sheet_texts.h"
#include "export/views/export_preview_pane.h"
#include "export/views/export_sheet_controls.h"
#include "export/views/export_sheet_footer.h"
#include "kit/views/buttons.h"
#include "kit/views/symbol.h"
#include "kit/views/theme.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vornel::exporting {

using kit::Theme;
namespace texts = ExportSheetTexts;

namespace {

constexpr int controlsWidth = 340;

// A line one pixel thick that asks the theme for its colour at each paint instead of keeping one.
class Divider : public QWidget {
 public:
  Divider(Qt::Orientation orientation, QWidget *parent) : QWidget(parent) {
    if (orientation == Qt::Horizontal) {
      setFixedHeight(1);
      setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
      setFixedWidth(1);
      setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
  }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter(this).fillRect(rect(), kit::withOpacity(Theme::textPrimary(), Theme::hairlineOpacity));
  }
};

// Adding `content` to the layout makes the new frame its parent, so the frame owns it from then
// on, whatever parent it was made with.
QWidget *padded(QWidget *content, int padding, QWidget *parent) {
  auto *frame = new QWidget(parent);
  auto *layout = new QVBoxLayout(frame);
  layout->setContentsMargins(padding, padding, padding, padding);
  layout->addWidget(content);
  return frame;
}

}  // namespace

ExportSheet::ExportSheet(ExportController &controller, ExportSheetSource &source, QWidget *parent)
    : QDialog(parent), controller_(controller), preview_(new ExportSheetPreview(controller, source, this)) {
  setObjectName(QStringLiteral("exportSheet"));
  setWindowTitle(QStringLiteral("Export"));
  setWindowModality(Qt::WindowModal);
  setFixedSize(fixedSize);

  auto *root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  root->addWidget(header());
  root->addWidget(new Divider(Qt::Horizontal, this));

  auto *body = new QHBoxLayout;
  body->setSpacing(0);
  // The preview is made in the initializer list, so it exists before the pane takes a reference to
  // it.
  pane_ = new ExportPreviewPane(controller, *preview_, this);
  // The controls' width is fixed, so the stretch gives the pane the rest: 780 less 340 and the
  // divider's 1 leaves 439.
  body->addWidget(pane_, 1);
  body->addWidget(new Divider(Qt::Vertical, this));
  controls_ = new ExportSheetControls(controller, this);
  auto *scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("export.controlsScroll"));
  scroll->setFixedWidth(controlsWidth);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Keeps the controls as wide as the viewport, so that they scroll only up and down.
  scroll->setWidgetResizable(true);
  scroll->setWidget(controls_);
  // setWidget() turns on background filling for the widget it is given, so the controls' filling
  // must be switched off after it. Both then let the sheet's own surface show through.
  scroll->viewport()->setAutoFillBackground(false);
  controls_->setAutoFillBackground(false);
  body->addWidget(scroll);
  root->addLayout(body, 1);

  root->addWidget(new Divider(Qt::Horizontal, this));
  footer_ = new ExportSheetFooter(controller, source, this);
  root->addWidget(padded(footer_, 16, this));

  connect(&controller, &ExportController::changed, this, &ExportSheet::refresh);
  // The first fill; header() must have made the title and the close button by now.
  refresh();
}

ExportSheet::~ExportSheet() = default;

QWidget *ExportSheet::header() {
  auto *row = new QWidget(this);
  auto *layout = new QHBoxLayout(row);
  layout->setContentsMargins(20, 20, 20, 20);
  title_ = new QLabel(row);
  title_->setObjectName(QStringLiteral("export.title"));
  title_->setFont(Theme::sheetTitle());
  layout->addWidget(title_, 0, Qt::AlignVCenter);
  layout->addStretch(1);
  close_ =
      new kit::SymbolButton(QStringLiteral("xmark"), Theme::captionStrong(), Theme::textTertiary(), QSize(20, 20), row);
  close_->setObjectName(QStringLiteral("export.close"));
  close_->setAccessibleName(QStringLiteral("Close"));
  close_->setCursor(Qt::PointingHandCursor);
  // The click reaches the controller during an export too, unlike Escape; only the tooltip differs
  // then.
  connect(close_, &QAbstractButton::clicked, &controller_, &ExportController::dismiss);
  layout->addWidget(close_, 0, Qt::AlignVCenter);
  return row;
}

void ExportSheet::refresh() {
  title_->setText(texts::title(controller_.batchCount()));
  close_->setToolTip(texts::closeHelp(controller_.isExporting()));
}

// Takes the place of QDialog's version, which would hide the dialog at once. Escape arrives here
// through QDialog::keyPressEvent, to which the sheet passes the keys it does not handle.
void ExportSheet::reject() {
  // Escape is the ready line's "Cancel" and the summary's "Done"; an export
  // under way takes no key.
  if (footer_->line() != ExportSheetFooter::Line::Progress) controller_.dismiss();
}

void ExportSheet::keyPressEvent(QKeyEvent *event) {
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
    QDialog::keyPressEvent(event);
    return;
  }
  // Accepted before anything is decided, so that a Return with no effect here does not travel on
  // to a parent widget. QDialog does not see it either and cannot press a default button with it.
  event->accept();
  // Return in a text field commits the field; the export waits for a
  // deliberate Return elsewhere.
  if (qobject_cast<QLineEdit *>(focusWidget())) return;
  switch (footer_->line()) {
    case ExportSheetFooter::Line::Ready:
      // Going through click() keeps key and mouse on one path: whatever is connected to the button
      // serves both.
      if (footer_->exportButton()->isEnabled()) footer_->exportButton()->click();
      return;
    case ExportSheetFooter::Line::Summary: footer_->doneButton()->click(); return;
    case ExportSheetFooter::Line::Progress: return;
  }
}

void ExportSheet::closeEvent(QCloseEvent *event) {
  // The sheet goes when the controller says so; closing never stops an export.
  event->ignore();
  controller_.dismiss();
}

void ExportSheet::paintEvent(QPaintEvent *) { QPainter(this).fillRect(rect(), Theme::surface()); }

}  // namespace vornel::exporting
