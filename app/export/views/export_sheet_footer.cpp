/*
 * Builds the footer as three stacked pages and decides which of them shows. Each page is built
 * once, and refresh() fills the one that fits the controller's present state. The controller's
 * changed signal and the source's openPhotoChanged both lead to refresh(), so nothing here tracks
 * the export itself. Button clicks go straight to the controller, and their effect comes back
 * through the same signals.
 */
#include "export/views/export_sheet_footer.h"

#include "export/controller/export_controller.h"
#include "export/controller/export_sheet_source.h"
#include "export/controller/export_sheet_texts.h"
#include "kit/views/elided_label.h"
#include "kit/views/busy_indicator.h"
#include "kit/views/sheet_buttons.h"
#include "kit/views/theme.h"
#include "kit/gui/symbol_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vornel::exporting {

using kit::Theme;
namespace texts = ExportSheetTexts;

namespace {

// The layout installs itself on `line`, which then owns it.
QHBoxLayout *lineLayout(QWidget *line, int spacing) {
  auto *layout = new QHBoxLayout(line);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

// Made without a parent: the caller has to nest it in another layout or set it on a widget, which
// then takes ownership.
QVBoxLayout *stack(int spacing) {
  auto *layout = new QVBoxLayout;
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

}  // namespace

// The three pages have to exist before refresh() runs, since it uses their widgets without
// checking for null. The last call fills the footer at once, without waiting for a first signal.
ExportSheetFooter::ExportSheetFooter(ExportController &controller, ExportSheetSource &source, QWidget *parent)
    : QStackedWidget(parent), controller_(controller), source_(source) {
  setObjectName(QStringLiteral("export.footer"));
  addWidget(readyLine());
  addWidget(progressLine());
  addWidget(summaryLine());
  // A stacked widget's size hint covers its largest page, so with a fixed vertical policy the
  // footer keeps one height while the pages change.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  connect(&controller, &ExportController::changed, this, &ExportSheetFooter::refresh);
  connect(&source, &ExportSheetSource::openPhotoChanged, this, &ExportSheetFooter::refresh);
  refresh();
}

QWidget *ExportSheetFooter::readyLine() {
  ready_ = new QWidget(this);
  ready_->setObjectName(QStringLiteral("export.footer.ready"));
  QHBoxLayout *layout = lineLayout(ready_, 8);
  QVBoxLayout *names = stack(2);
  outputName_ = new kit::ElidedLabel(Theme::captionMedium(), Theme::textPrimary(), ready_);
  outputName_->setObjectName(QStringLiteral("export.outputName"));
  details_ = new kit::ElidedLabel(Theme::footnote(), Theme::textTertiary(), ready_);
  details_->setObjectName(QStringLiteral("export.details"));
  names->addWidget(outputName_);
  names->addWidget(details_);
  // The stretch of 1 gives the names all the spare width; the buttons, added without stretch, stay
  // beside them.
  layout->addLayout(names, 1);
  QPushButton *cancel = kit::plainButton(QStringLiteral("Cancel"), ready_);
  cancel->setObjectName(QStringLiteral("export.cancel"));
  connect(cancel, &QPushButton::clicked, &controller_, &ExportController::dismiss);
  layout->addWidget(cancel);
  // Starts without text: refresh() sets label, icon and enabled state, which depend on the batch
  // count.
  export_ = kit::primaryButton({}, ready_);
  export_->setObjectName(QStringLiteral("export.start"));
  // The count is read at the click, not when the page is built, so one button serves both kinds: a
  // count of 0 starts the single export, 1 or more the batch.
  connect(export_, &QPushButton::clicked, this,
          [this] { controller_.batchCount() < 1 ? controller_.startSingleExport() : controller_.startBatchExport(); });
  layout->addWidget(export_);
  return ready_;
}

QWidget *ExportSheetFooter::progressLine() {
  progress_ = new QWidget(this);
  progress_->setObjectName(QStringLiteral("export.footer.progress"));
  QHBoxLayout *layout = lineLayout(progress_, 10);
  layout->addWidget(new kit::BusyIndicator(16, progress_));
  // Both texts sit in a widget of their own so that refresh() can hide them together while there
  // is no progress to tell, leaving the indicator and Cancel in place.
  progressTexts_ = new QWidget(progress_);
  // Within this method the local `texts` hides the namespace alias of the same name, so the
  // alias's functions can't be called here.
  QVBoxLayout *texts = stack(1);
  progressTexts_->setLayout(texts);
  count_ = new QLabel(progressTexts_);
  count_->setObjectName(QStringLiteral("export.progressCount"));
  count_->setFont(Theme::captionMedium());
  currentName_ = new kit::ElidedLabel(Theme::footnote(), Theme::textTertiary(), progressTexts_);
  currentName_->setObjectName(QStringLiteral("export.progressName"));
  texts->addWidget(count_);
  texts->addWidget(currentName_);
  layout->addWidget(progressTexts_, 1);
  QPushButton *cancel = kit::plainButton(QStringLiteral("Cancel"), progress_);
  cancel->setObjectName(QStringLiteral("export.progressCancel"));
  // Unlike the ready line's Cancel, which dismisses the sheet, this one only asks the controller
  // to cancel; the page changes when a later refresh() finds the export over.
  connect(cancel, &QPushButton::clicked, &controller_, &ExportController::requestCancel);
  layout->addWidget(cancel);
  return progress_;
}

QWidget *ExportSheetFooter::summaryLine() {
  summary_ = new QWidget(this);
  summary_->setObjectName(QStringLiteral("export.footer.summary"));
  QHBoxLayout *layout = lineLayout(summary_, 8);
  summaryText_ = new QLabel(summary_);
  summaryText_->setObjectName(QStringLiteral("export.summary"));
  summaryText_->setFont(Theme::caption());
  // A changed copy of the label's own palette, so its other colours stay as they were.
  QPalette palette = summaryText_->palette();
  palette.setColor(QPalette::WindowText, Theme::textSecondary());
  summaryText_->setPalette(palette);
  summaryText_->setWordWrap(true);
  // Wrapped text may take two lines at most: with a line spacing of 15 pixels the limit is 30. It
  // is measured from the label's font, so the font has to be set before this.
  summaryText_->setMaximumHeight(2 * summaryText_->fontMetrics().lineSpacing());
  layout->addWidget(summaryText_, 1);
  reveal_ = kit::plainButton(QStringLiteral("Reveal in File Manager"), summary_);
  reveal_->setObjectName(QStringLiteral("export.reveal"));
  connect(reveal_, &QPushButton::clicked, &controller_, &ExportController::revealLastExport);
  layout->addWidget(reveal_);
  done_ = kit::primaryButton(QStringLiteral("Done"), summary_);
  done_->setObjectName(QStringLiteral("export.done"));
  connect(done_, &QPushButton::clicked, &controller_, &ExportController::dismiss);
  layout->addWidget(done_);
  return summary_;
}

// Read from the page on show instead of a stored state, so it can't disagree with what refresh()
// chose.
ExportSheetFooter::Line ExportSheetFooter::line() const {
  if (currentWidget() == progress_) return Line::Progress;
  if (currentWidget() == summary_) return Line::Summary;
  return Line::Ready;
}

// The order of the checks is the precedence: a running export hides a summary, and a summary hides
// the ready line. Each of the first two cases returns early, so the ready widgets are only updated
// when their page is shown.
void ExportSheetFooter::refresh() {
  const qint64 batchCount = controller_.batchCount();
  if (controller_.isExporting()) {
    setCurrentWidget(progress_);
    const auto &progress = controller_.progress();
    // An export can be running with no progress yet; the texts are then hidden, and their old
    // content is not touched.
    progressTexts_->setVisible(progress.has_value());
    if (progress) {
      count_->setText(texts::countOf(progress->done, progress->total));
      currentName_->setText(progress->currentName);
      // An empty name hides its label, so only the count remains.
      currentName_->setVisible(!progress->currentName.isEmpty());
    }
    return;
  }
  if (const auto &summary = controller_.summary()) {
    setCurrentWidget(summary_);
    summaryText_->setText(*summary);
    // Reveal is offered only when the controller has a path to show.
    reveal_->setVisible(controller_.lastExportPath().has_value());
    return;
  }
  setCurrentWidget(ready_);
  const ExportOptionsM &options = controller_.options();
  const ExportController::Presentation &presentation = controller_.presentation();
  // A count below 1 means the open photo is what would be exported; from 1 up it is a batch, even
  // for one photo.
  if (batchCount < 1) {
    const SheetPhoto open = source_.openPhoto();
    // Without a photo the name reads as the save dialog would suggest it.
    const bool named = presentation.kind == ExportController::Presentation::Kind::Single && !open.name.isEmpty();
    // The open photo's name is used only for a single presentation and when it isn't empty;
    // otherwise nullopt leaves the choice of name to resolvedOutputName().
    outputName_->setText(
        texts::resolvedOutputName(named ? std::optional<QString>(open.name) : std::nullopt, batchCount, options));
    details_->setText(texts::singleDetails(open.width, open.height, options));
    export_->setIcon(kit::symbolIcon(QStringLiteral("square.and.arrow.up"), Qt::white));
    // Depends on the photo's id, not its name: a photo without a name can still be exported, while
    // with no id the button is off.
    export_->setEnabled(open.id.has_value());
  } else {
    // The first photo's name stands for the batch. first() needs a non-empty list, so this relies
    // on `photos` holding something whenever the count is 1 or more.
    outputName_->setText(texts::resolvedOutputName(presentation.photos.first().filename, batchCount, options));
    details_->setText(texts::batchDetails(batchCount, options));
    export_->setIcon(kit::symbolIcon(QStringLiteral("square.and.arrow.up.on.square"), Qt::white));
    // Needed because the single case may have left this same button disabled.
    export_->setEnabled(true);
  }
  export_->setText(texts::exportButtonLabel(batchCount));
}

}  // namespace vornel::exporting
