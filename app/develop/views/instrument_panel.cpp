/*
 * Shows one of two plots with pickers for scope and channel, and a clipping line below. The
 * pickers write into the session's analysis state, whose change signals come back here to refresh
 * the pickers, the plots and the warning. Nothing is updated directly from a click, so a change
 * made elsewhere takes the same path. New plot data only redraws, while a new choice or showing
 * the panel also asks the session for a waveform.
 */
#include "develop/views/instrument_panel.h"

#include "develop/scope_plots.h"
#include "develop/views/scope_plot_views.h"
#include "kit/views/segmented_well.h"
#include "kit/views/symbol.h"
#include "kit/views/theme.h"
#include "session/analysis_state.h"
#include "session/edit_session.h"

#include <QPainter>
#include <QVBoxLayout>

namespace vornel::develop {

using kit::SegmentedWell;
using kit::Theme;
using session::HistChannel;
using session::ScopeKind;

namespace {

constexpr int clipRowHeight = 13;

}  // namespace

InstrumentPanel::InstrumentPanel(session::EditSession &session, QWidget *parent) : QWidget(parent), session_(session) {
  setObjectName(QStringLiteral("instrumentPanel"));
  session::AnalysisState &analysis = session.analysis();

  QList<SegmentedWell::Option> scopes;
  // Each option carries its enum value as an int; the binding below casts it back when one is
  // picked.
  for (const ScopeKind kind : session::allScopeKinds) scopes.append({session::scopeKindText(kind), int(kind)});
  // The binding refers to the analysis state itself, so the session must outlive this panel. Both
  // pickers start without a parent and get one when their layout joins the panel's.
  scopePicker_ = new SegmentedWell(
      scopes,
      kit::Binding<QVariant>{[&analysis] { return QVariant(int(analysis.activeScope())); },
                             [&analysis](QVariant value) { analysis.setActiveScope(ScopeKind(value.toInt())); }},
      SegmentedWell::Scale::Micro);
  scopePicker_->setObjectName(QStringLiteral("scopePicker"));

  QList<SegmentedWell::Option> channels;
  for (const HistChannel channel : session::allHistChannels)
    channels.append({session::histChannelText(channel), int(channel)});
  channelPicker_ = new SegmentedWell(
      channels,
      kit::Binding<QVariant>{[&analysis] { return QVariant(int(analysis.scopeChannel())); },
                             [&analysis](QVariant value) { analysis.setScopeChannel(HistChannel(value.toInt())); }},
      SegmentedWell::Scale::Micro);
  channelPicker_->setObjectName(QStringLiteral("channelPicker"));

  histogram_ = new HistogramPlot(this);
  waveform_ = new WaveformPlot(this);
  clipRow_ = new ClipRow(this);

  auto *header = new QVBoxLayout;
  header->setSpacing(5);
  header->setContentsMargins(0, 0, 0, 0);
  header->addWidget(scopePicker_, 0, Qt::AlignLeft);
  header->addWidget(channelPicker_, 0, Qt::AlignLeft);
  auto *layout = new QVBoxLayout(this);
  layout->setSpacing(6);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(header);
  layout->addWidget(histogram_);
  layout->addWidget(waveform_);
  layout->addWidget(clipRow_);

  connect(&analysis, &session::AnalysisState::activeScopeChanged, this, &InstrumentPanel::choiceChanged);
  connect(&analysis, &session::AnalysisState::scopeChannelChanged, this, &InstrumentPanel::choiceChanged);
  // Data signals go to refreshPlot and not to choiceChanged, which would answer each new waveform
  // by requesting another.
  connect(&analysis, &session::AnalysisState::histogramChanged, this, &InstrumentPanel::refreshPlot);
  connect(&analysis, &session::AnalysisState::waveformChanged, this, &InstrumentPanel::refreshPlot);
  // The signals report only later changes, so the first state is read here.
  refreshPlot();
}

void InstrumentPanel::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  session_.refreshWaveform();
}

// Pickers re-read their bindings first, as the choice may have been changed by something other
// than a click.
void InstrumentPanel::choiceChanged() {
  scopePicker_->refresh();
  channelPicker_->refresh();
  refreshPlot();
  session_.refreshWaveform();
}

void InstrumentPanel::refreshPlot() {
  const session::AnalysisState &analysis = session_.analysis();
  const bool waveform = analysis.activeScope() == ScopeKind::Waveform;
  histogram_->setVisible(!waveform);
  waveform_->setVisible(waveform);
  // Both plots get their data, including the hidden one, so either is current when the scope
  // switches.
  histogram_->setData(analysis.histogram(), analysis.scopeChannel());
  waveform_->setData(analysis.waveform(), analysis.scopeChannel());

  // Counts come from the scope on show. If its data is absent they stay zero; the other scope's
  // counts are not used in their place.
  qint64 total = 0, shadows = 0, highlights = 0;
  if (waveform && analysis.waveform()) {
    total = analysis.waveform()->total, shadows = analysis.waveform()->shadowClip,
    highlights = analysis.waveform()->highlightClip;
  } else if (!waveform && analysis.histogram()) {
    total = analysis.histogram()->total, shadows = analysis.histogram()->shadowClip,
    highlights = analysis.histogram()->highlightClip;
  }
  const ClipWarning warning = clipWarning(total, shadows, highlights);
  clipRow_->setWarning(warning.message, warning.tooltip);
}

ClipRow::ClipRow(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("clipRow"));
  // The height stays fixed with or without a message, so the layout doesn't jump when clipping
  // starts or ends.
  setFixedHeight(clipRowHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ClipRow::setWarning(const QString &message, const QString &tooltip) {
  message_ = message;
  setToolTip(tooltip);
  setAccessibleName(message);
  // The message is painted by hand, so a change needs an explicit repaint.
  update();
}

QSize ClipRow::sizeHint() const { return {200, clipRowHeight}; }

void ClipRow::paintEvent(QPaintEvent *) {
  if (message_.isEmpty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The symbol is sized by the footnote font and centred vertically. With an extent of 11 in a row
  // of 13 it sits at y = 1, and the text starts at x = 16.
  const double symbol = kit::symbolExtent(Theme::footnote());
  kit::paintSymbol(painter, QRectF(0, (height() - symbol) / 2, symbol, symbol),
                   QStringLiteral("exclamationmark.triangle.fill"), Theme::warn());
  painter.setFont(Theme::captionMono());
  painter.setPen(Theme::warn());
  painter.drawText(QRectF(symbol + 5, 0, width() - symbol - 5, height()), Qt::AlignLeft | Qt::AlignVCenter, message_);
}

}  // namespace vornel::develop
