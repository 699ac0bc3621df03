#pragma once

// The layout self-check's rules, over a snapshot of the application's
// accessibility tree: the toolbar's Export control stays pinned to the
// window's trailing edge and in the switcher's band, no bare "Vornel" title
// shows in that band, Develop's compare and flag controls stand before
// Export, and the tool rail stays seated at the trailing edge. Headless, so
// every rule is tested over made-up trees.

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace vornel::shell {

// One element of the accessibility tree as the checks read it.
struct ProbeElement {
  QString identifier;
  // None when it cannot be read.
  std::optional<QRectF> frame;
  bool staticText = false;
  // Title, value and description, where they read as text.
  QStringList texts;
};

// Every element of the visible windows, depth first, an element before its
// children.
using ProbeTree = QList<ProbeElement>;

// The shortest text that reads back as the same double, always with a
// fraction ("72.0").
QString probeNumber(double value);
// "(x, y, w, h)".
QString probeRect(const QRectF &rect);

// The change each step makes before its checks.
enum class ProbeChange {
  showLibrary,
  showDevelopDocked,
  floatInspector,
  redockInspector,
  toggleStorm,
  updateStorm,
  enterCanvasOnly,
  leaveCanvasOnly,
};

struct ProbeStep {
  QString name;
  ProbeChange change;
  bool title = false;
  bool cluster = false;
  bool toolRail = false;
};

// The steps in order; every one checks Export, every one after the first
// its anchor.
const QList<ProbeStep> &probeSteps();

inline constexpr double probeExportMaxGap = 72;
inline constexpr double probeBandTolerance = 12;
inline constexpr double probeAnchorTolerance = 2;
inline constexpr double probeRailTolerance = 4;
inline constexpr int probeToggleStormLength = 8;
inline constexpr int probeUpdateStormLength = 50;

QString probeNoWindowFailure();
// The FAIL line for standard error, ending in a line feed.
QString probeFailureLine(const QString &message);

// The one Export control's frame, or the failure.
std::variant<QRectF, QString> checkSingleExport(const ProbeTree &tree, const QString &step, const QRectF &window);
std::optional<QString> checkAnchor(const QString &step, double maxX, double anchor);
std::optional<QString> checkNoApplicationTitle(const ProbeTree &tree, const QString &step);
std::optional<QString> checkDevelopCluster(const ProbeTree &tree);
std::optional<QString> checkToolRailSeated(const ProbeTree &tree, const QString &step, const QRectF &window);

// One run's checks: the window frame taken at its start and the Export
// anchor its first step measures.
class ProbeRun {
 public:
  explicit ProbeRun(const QRectF &window) : window_(window) {}

  // The step's checks in order; the first failure's message.
  std::optional<QString> check(const ProbeStep &step, const ProbeTree &tree);
  // The geometry and PASS lines, each ending in a line feed.
  QString passOutput() const;

 private:
  QRectF window_;
  std::optional<double> anchor_;
};

}  // namespace vornel::shell
