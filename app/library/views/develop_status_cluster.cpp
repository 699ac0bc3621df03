/*
 * Builds the status row once and afterwards changes only its texts, colours and visibility.
 * Signals from the library store, its folders, cull marks, edit session and export controller all
 * lead to refresh(), which computes the whole status anew and hands each part to its widget. The
 * buttons act on the library or the export controller and leave the row alone; it follows when a
 * change is signalled. The library is held by reference and must outlive the row.
 */
#include "library/views/develop_status_cluster.h"

#include "export/controller/export_controller.h"
#include "kit/views/elided_label.h"
#include "kit/views/busy_indicator.h"
#include "kit/views/buttons.h"
#include "kit/views/symbol.h"
#include "kit/views/text_colour.h"
#include "kit/views/theme.h"
#include "kit/views/themed_label.h"
#include "library/cull_store.h"
#include "library/folder_model.h"
#include "library/store/develop_status_source.h"
#include "library/store/library_store.h"
#include "library/unreadable_marks.h"
#include "library/views/cull_flag_tint.h"
#include "session/edit_session.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <cmath>

namespace vornel::library {

using kit::Theme;

// The open photo's flag symbol and stars, 5 px apart, after the warning
// sign of marks that could not be read.
class CullMarksView : public QWidget {
 public:
  explicit CullMarksView(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("develop.status.marks"));
    // The layout gives exactly the size hint, so a change of marks has to announce a new hint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }

  // `unreadable`: why the marks are not shown, empty where they are.
  void setMarks(const PhotoCullState &marks, const QString &unreadable) {
    // refresh() calls this for every signal it follows, whatever changed; equal marks with an
    // equal reason cost no new layout or repaint.
    if (marks == marks_ && unreadable == unreadable_) return;
    marks_ = marks;
    unreadable_ = unreadable;
    setToolTip(unreadable);
    // The marks are painted rather than held in child labels, so this name is what assistive
    // technology gets. The reason comes first, then the flag, then the rating: an unflagged photo
    // rated 3 reads "3 stars".
    QStringList spoken;
    if (!unreadable.isEmpty()) spoken.append(unreadable);
    if (marks.flag != CullFlag::none) spoken.append(rawValue(marks.flag));
    if (marks.rating >= 1) spoken.append(QStringLiteral("%1 stars").arg(marks.rating));
    setAccessibleName(spoken.join(QStringLiteral(", ")));
    // Without this the row would keep the old width, and added stars would be cut off.
    updateGeometry();
    update();
  }
  const PhotoCullState &marks() const { return marks_; }

  // Adds up the same widths that paintEvent() moves along by, so the two must change together.
  // With symbols 12 px wide and stars of 40.3 px, a warned, flagged and rated photo needs 17 + 12
  // + 5 + 40.3, rounded up to 75 so that the last star is not clipped.
  QSize sizeHint() const override {
    return {int(std::ceil(warningWidth() + symbolWidth() + gap() + starsWidth())),
            QFontMetrics(Theme::captionStrong()).height()};
  }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The left edge of the next part; each part drawn moves it on, and an absent part takes no
    // room.
    double x = 0;
    if (!unreadable_.isEmpty()) {
      const double extent = kit::symbolExtent(Theme::captionStrong());
      kit::paintSymbol(painter, QRectF(x, (height() - extent) / 2, extent, extent), unreadableMarksSymbol(),
                       Theme::warn());
      x += warningWidth();
    }
    if (const std::optional<QString> symbol = systemImage(marks_.flag)) {
      const double extent = symbolWidth();
      kit::paintSymbol(painter, QRectF(x, (height() - extent) / 2, extent, extent), *symbol, cullFlagTint(marks_.flag));
      x += extent + gap();
    }
    // A rating below 1 has no stars, and starsWidth() counts nothing for it either.
    if (marks_.rating < 1) return;
    painter.setFont(Theme::captionStrong());
    painter.setPen(Theme::warn());
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     ratingStars(marks_.rating));
  }

 private:
  // Includes the 5 px after the sign, even when neither a flag nor stars follow it.
  double warningWidth() const { return unreadable_.isEmpty() ? 0 : kit::symbolExtent(Theme::captionStrong()) + 5; }
  double symbolWidth() const { return systemImage(marks_.flag) ? kit::symbolExtent(Theme::captionStrong()) : 0; }
  double starsWidth() const {
    return marks_.rating >= 1 ? QFontMetricsF(Theme::captionStrong()).horizontalAdvance(ratingStars(marks_.rating)) : 0;
  }
  // Space is left only between a symbol and stars, so either one alone has none beside it.
  double gap() const { return symbolWidth() > 0 && marks_.rating >= 1 ? 5 : 0; }

  PhotoCullState marks_{};
  QString unreadable_;
};

namespace {

QLabel *statusText(const QString &name, const QFont &font, const QColor &color, QWidget *parent) {
  QLabel *label = kit::themedLabel({}, font, color, parent);
  label->setObjectName(name);
  return label;
}

// Without a text the label is hidden and keeps its old one, which is replaced before it is shown
// again.
void showText(QLabel *label, const std::optional<QString> &text) {
  if (text) label->setText(*text);
  label->setVisible(text.has_value());
}

}  // namespace

// The order of the addWidget() calls is the order on screen, from left to right. Which widgets
// show is left to refresh().
DevelopStatusCluster::DevelopStatusCluster(LibraryStore &library, QWidget *parent)
    : QWidget(parent), library_(library) {
  setObjectName(QStringLiteral("develop.statusCluster"));
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);

  statusLine_ = new kit::ElidedLabel(Theme::caption(), Theme::textTertiary(), this, Qt::ElideRight);
  statusLine_->setObjectName(QStringLiteral("develop.status.line"));
  // As wide as its text while there is room, cut at the end when there is not.
  statusLine_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  row->addWidget(statusLine_, 0, Qt::AlignVCenter);

  reveal_ = new kit::TextLinkButton(QStringLiteral("Reveal"), Theme::caption(), Theme::accent(), this);
  reveal_->setObjectName(QStringLiteral("develop.status.reveal"));
  reveal_->setToolTip(QStringLiteral("Reveal the last export in the file manager"));
  connect(reveal_, &QAbstractButton::clicked, this, [this] { library_.exportController().revealLastExport(); });
  row->addWidget(reveal_, 0, Qt::AlignVCenter);

  clearFilter_ = new kit::TextLinkButton(QString(), Theme::captionMono(), Theme::accent(), this);
  clearFilter_->setObjectName(QStringLiteral("develop.status.clearFilter"));
  clearFilter_->setToolTip(QStringLiteral("Clear Develop navigation filter"));
  // The summary goes away only when nothing is filtered, so both the grid filter and the minimum
  // rating are reset. Each may signal by itself, in which case refresh() also runs between the
  // two.
  connect(clearFilter_, &QAbstractButton::clicked, this, [this] {
    library_.setGridFilter(GridFilter::all);
    library_.setGridMinimumRating(0);
  });
  row->addWidget(clearFilter_, 0, Qt::AlignVCenter);

  // Takes the spare width, keeping the status line and its links on the left and everything added
  // below on the right.
  row->addStretch(1);

  // The spinner, text and cancel link share one parent, so they appear and disappear together.
  exportPill_ = new QWidget(this);
  exportPill_->setObjectName(QStringLiteral("develop.exportProgressPill"));
  auto *pill = new QHBoxLayout(exportPill_);
  pill->setContentsMargins(0, 0, 0, 0);
  pill->setSpacing(6);
  pill->addWidget(new kit::BusyIndicator(11, exportPill_), 0, Qt::AlignVCenter);
  exportText_ = statusText(QStringLiteral("develop.exportProgressPill.text"), Theme::captionMono(),
                           Theme::textSecondary(), exportPill_);
  pill->addWidget(exportText_, 0, Qt::AlignVCenter);
  auto *cancel = new kit::TextLinkButton(QStringLiteral("Cancel"), Theme::captionMono(), Theme::danger(), exportPill_);
  cancel->setObjectName(QStringLiteral("develop.exportProgressPill.cancel"));
  // This only asks for the cancel; the pill stays until a refresh finds no export text.
  connect(cancel, &QAbstractButton::clicked, this, [this] { library_.exportController().requestCancel(); });
  pill->addWidget(cancel, 0, Qt::AlignVCenter);
  row->addWidget(exportPill_, 0, Qt::AlignVCenter);

  proof_ = statusText(QStringLiteral("develop.status.proof"), Theme::captionMono(), Theme::accent(), this);
  proof_->setToolTip(QStringLiteral("View ▸ Proof — the canvas is soft-proofing this target"));
  row->addWidget(proof_, 0, Qt::AlignVCenter);

  autoSync_ =
      statusText(QStringLiteral("develop.status.autoSync"), Theme::captionStrong(), Theme::textTertiary(), this);
  row->addWidget(autoSync_, 0, Qt::AlignVCenter);

  marks_ = new CullMarksView(this);
  row->addWidget(marks_, 0, Qt::AlignVCenter);

  dimensions_ =
      statusText(QStringLiteral("develop.status.dimensions"), Theme::captionMono(), Theme::textDisabled(), this);
  row->addWidget(dimensions_, 0, Qt::AlignVCenter);
  megapixels_ = statusText(QStringLiteral("develop.status.megapixels"), Theme::caption(), Theme::textDisabled(), this);
  row->addWidget(megapixels_, 0, Qt::AlignVCenter);

  // Senders of different types and signals with different arguments all end in the same refresh,
  // which reads the library itself. With this widget as the context object, the connections end
  // when it is destroyed.
  const auto follow = [this](const auto *sender, auto signal) { connect(sender, signal, this, [this] { refresh(); }); };
  follow(&library_, &LibraryStore::statusMessageChanged);
  follow(&library_, &LibraryStore::gridFilterChanged);
  follow(&library_, &LibraryStore::gridMinimumRatingChanged);
  follow(&library_, &LibraryStore::visibleOrderChanged);
  follow(&library_, &LibraryStore::proofModeChanged);
  follow(&library_, &LibraryStore::autoSyncEnabledChanged);
  follow(&library_, &LibraryStore::gridSelectionsChanged);
  follow(&library_.folders(), &FolderModel::photosChanged);
  follow(&library_.cullStore(), &CullStore::statesChanged);
  follow(&library_.session(), &session::EditSession::photoIdChanged);
  follow(&library_.session(), &session::EditSession::photoPathChanged);
  follow(&library_.session(), &session::EditSession::pendingPhotoPathChanged);
  follow(&library_.session(), &session::EditSession::photoSizeChanged);
  follow(&library_.exportController(), &exporting::ExportController::changed);
  // Sets the first state without waiting for a signal. It comes last because refresh() uses every
  // widget made above.
  refresh();
}

// Depends on the library's present state and not on which signal arrived, so it can run at any
// time and any number of times.
void DevelopStatusCluster::refresh() {
  const DevelopStatus status = developStatus(developStatusInputs(library_));
  showText(statusLine_, status.statusLine);
  reveal_->setVisible(status.reveal);
  if (status.filterSummary) {
    clearFilter_->setText(*status.filterSummary);
    // The new summary may be wider or narrower than the last, so the layout is told to ask for the
    // size again.
    clearFilter_->updateGeometry();
  }
  clearFilter_->setVisible(status.filterSummary.has_value());
  showText(exportText_, status.exportPill);
  // The label inside was switched just above; both are needed, since a child hidden by itself
  // stays hidden when its parent is shown.
  exportPill_->setVisible(status.exportPill.has_value());
  showText(proof_, status.proof);
  if (status.autoSync) {
    autoSync_->setText(status.autoSync->text);
    autoSync_->setToolTip(status.autoSync->toolTip);
    // The accent colour marks the state in which edits are being broadcast; otherwise the text
    // returns to the quiet colour it was built with.
    kit::setTextColour(*autoSync_, status.autoSync->broadcasting ? Theme::accent() : Theme::textTertiary());
  }
  autoSync_->setVisible(status.autoSync.has_value());
  // Without marks the view gets an empty state, so those of the previous photo do not linger in
  // it. It is then hidden below, even if a reason was given.
  marks_->setMarks(status.marks.value_or(PhotoCullState{}), status.unreadableMarks);
  // An unflagged, unrated photo leaves the stack empty; it takes no room.
  marks_->setVisible(status.marks && (!status.marks->isEmpty() || !status.unreadableMarks.isEmpty()));
  // Both labels come from the one pixel size, so they show or hide together.
  showText(dimensions_, status.pixelSize ? std::optional(status.pixelSize->dimensions) : std::nullopt);
  showText(megapixels_, status.pixelSize ? std::optional(status.pixelSize->megapixels) : std::nullopt);
}

}  // namespace vornel::library
