// The Develop sidebar and scopes, offscreen: a histogram painted at the
// panel's size, a 256 × 128 waveform's four bitmaps built and its RGB layers
// painted, and the history list rebuilt with 60 rows shown of 200 steps.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>

#include "bridge/mock_engine.h"
#include "develop/develop_panel_dialogs.h"
#include "develop/scope_plots.h"
#include "develop/views/history_section.h"
#include "develop/views/scope_plot_views.h"
#include "session/edit_session.h"

namespace {

using namespace vornel;

// Times the plots through their static paint and bitmap functions, drawing made-up counts into an
// image with no widget, and the history list through a real HistorySection over an edit session.
// Each benchmark first creates or reuses the one application, which Qt widgets and text painting
// rely on, and prepares its data before the timed loop.
constexpr int kCols = 256;
constexpr int kLevels = 128;

// The statics make one application on the first call and return it afterwards. The platform has to
// be set before that, as the QApplication constructor reads it.
QApplication &application() {
  static int argc = 1;
  static char name[] = "scopes_and_history";
  static char *argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication *app = new QApplication(argc, argv);
  return *app;
}

// A bell curve with 20000 at the centre; the cast cuts off the fraction, so 40 bins away, at 20000
// / e, the count is 7357.
QList<qint64> bellCounts(int bins, double centre) {
  QList<qint64> counts(bins);
  for (int i = 0; i < bins; ++i) counts[i] = qint64(20000 * std::exp(-std::pow((i - centre) / 40.0, 2)));
  return counts;
}

// Fills 32768 cells by formula, so every run gets the same data. As 31 is odd, any 256 cells in a
// row hold each value from 0 to 255 once; the seed only shifts the start: seed 1 begins 17, 48, 79
// and seed 2 begins 34, 65, 96.
QList<qint64> waveformCells(int seed) {
  QList<qint64> cells(kCols * kLevels);
  for (int i = 0; i < cells.size(); ++i) cells[i] = (i * 31 + seed * 17) % 256;
  return cells;
}

void BM_HistogramPaint(benchmark::State &state) {
  application();
  const bridge::HistogramData data{bellCounts(256, 90), bellCounts(256, 128), bellCounts(256, 170), 700 * 466, 12, 40};
  QImage target(300, develop::scopePlotHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter painter(&target);
    develop::HistogramPlot::paint(painter, target.size(), data, session::HistChannel::Rgb);
    painter.end();
    benchmark::DoNotOptimize(target.constBits());
  }
}
BENCHMARK(BM_HistogramPaint)->Unit(benchmark::kMicrosecond);

void BM_WaveformFourBitmaps(benchmark::State &state) {
  application();
  const QList<qint64> cells[] = {waveformCells(1), waveformCells(2), waveformCells(3), waveformCells(4)};
  // Paired with cells by index, so both arrays must keep the same length and order.
  const develop::ScopeLayerChannel channels[] = {develop::ScopeLayerChannel::R, develop::ScopeLayerChannel::G,
                                                 develop::ScopeLayerChannel::B, develop::ScopeLayerChannel::Luma};
  for (auto _ : state)
    for (int layer = 0; layer < 4; ++layer)
      benchmark::DoNotOptimize(
          develop::waveformBitmap(cells[layer], kCols, kLevels, develop::scopeLayerColour(channels[layer])));
  // One iteration makes 4 × 256 × 128 = 131072 pixels, about 0.13 MP; kIsRate divides the total by
  // the elapsed time.
  state.counters["MP/s"] =
      benchmark::Counter(4.0 * kCols * kLevels / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WaveformFourBitmaps)->Unit(benchmark::kMicrosecond);

void BM_WaveformBuildAndPaint(benchmark::State &state) {
  application();
  // The paint call gets raw cells rather than ready bitmaps, so what it derives from them falls
  // within the timing.
  const bridge::WaveformData data{.cols = kCols,
                                  .levels = kLevels,
                                  .r = waveformCells(1),
                                  .g = waveformCells(2),
                                  .b = waveformCells(3),
                                  .luma = waveformCells(4),
                                  .total = 1000,
                                  .shadowClip = 3,
                                  .highlightClip = 5};
  QImage target(300, develop::scopePlotHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter painter(&target);
    develop::WaveformPlot::paint(painter, target.size(), data, session::HistChannel::Rgb);
    painter.end();
    benchmark::DoNotOptimize(target.constBits());
  }
}
BENCHMARK(BM_WaveformBuildAndPaint)->Unit(benchmark::kMicrosecond);

// Answers every question at once as cancelled or refused, so no modal dialog can block a run that
// has no user.
class NoDialogs final : public develop::DevelopPanelDialogs {
 public:
  std::optional<QString> askName(const QString &, const QString &, const QString &, const QString &) override {
    return std::nullopt;
  }
  bool confirm(const QString &, const QString &, const QString &) override { return false; }
};

void BM_HistoryRebuild(benchmark::State &state) {
  application();
  auto engine = std::make_shared<bridge::MockEngine>();
  session::EditSession session(engine, {});
  session.beginOpen(QStringLiteral("/photos/a.jpg"));
  session.loadPhoto(engine->open(QStringLiteral("/photos/a.jpg")).result().value(), QStringLiteral("/photos/a.jpg"),
                    {});
  // Makes 199 commits with exposure rising from 0.01 to 1.99; each value is new, so each commit
  // has a real change to record.
  for (int i = 1; i < 200; ++i) {
    bridge::EditDoc doc = session.doc();
    doc.recipe[QStringLiteral("exposure")] = i * 0.01;
    session.setDoc(doc);
    session.commit(QStringLiteral("Exposure"), QStringLiteral("+%1").arg(i));
  }
  NoDialogs dialogs;
  develop::HistorySection section(session, dialogs, [] {});
  section.resize(260, 2000);
  for (auto _ : state) {
    section.rebuild();
    benchmark::DoNotOptimize(section.rows().size());
    // The event loop's next turn: the replaced rows go and the new ones are
    // laid out. Left queued, the events would pile up over the iterations and
    // every new post would scan the whole queue.
    QCoreApplication::sendPostedEvents();
    // Deferred deletions need a call of their own: with no event loop running, the plain call
    // above leaves them in the queue.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
BENCHMARK(BM_HistoryRebuild)->Unit(benchmark::kMillisecond);

}  // namespace
