/*
 * Judges snapshots of the accessibility tree against layout rules and words each failure with its
 * measured numbers. `probeSteps` lists the changes and which optional checks follow each one;
 * `ProbeRun::check` takes a step with the tree captured after it and runs the free check functions
 * in turn, stopping at the first failure. The only state carried between steps is the Export
 * anchor, so one `ProbeRun` must see the steps in order. Nothing here changes the window or reads
 * the live tree.
 */
#include "shell/models/ui_probe_checks.h"

#include "develop/inspector_geometry.h"
#include "workspace/toolbar_identifiers.h"

#include <array>
#include <charconv>
#include <cmath>

namespace vornel::shell {

namespace Toolbar = workspace::ToolbarAccessibilityIdentifiers;
using develop::DevelopAccessibilityIdentifiers::toolRail;
using develop::InspectorGeometry::railWidth;

namespace {

QString bracketed(const QString &step) { return QLatin1Char('[') + step + QStringLiteral("] "); }

// Keeps every match, so that callers can tell a duplicate from a single control. The pointers lead
// into `tree` and hold only while it is alive and unchanged.
QList<const ProbeElement *> allElements(const ProbeTree &tree, const QString &identifier) {
  QList<const ProbeElement *> found;
  for (const ProbeElement &element : tree) {
    if (element.identifier == identifier) found.append(&element);
  }
  return found;
}

const ProbeElement *firstElement(const ProbeTree &tree, const QString &identifier) {
  for (const ProbeElement &element : tree) {
    if (element.identifier == identifier) return &element;
  }
  return nullptr;
}

// None both when no element matches and when the first match has no readable frame; later matches
// are not tried.
std::optional<QRectF> firstFrame(const ProbeTree &tree, const QString &identifier) {
  const ProbeElement *element = firstElement(tree, identifier);
  return element ? element->frame : std::nullopt;
}

QString switcherFailure(const QString &step) {
  return bracketed(step) + QStringLiteral("module switcher (top-bar reference) not resolvable");
}

}  // namespace

QString probeNumber(double value) {
  std::array<char, 32> buffer{};
  // Without a precision argument `to_chars` gives the shortest form that reads back exactly, at
  // most 24 characters for a double, so the buffer suffices. It also ignores the locale, which
  // keeps the decimal point a point.
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  QString text = QString::fromLatin1(buffer.data(), error == std::errc() ? int(end - buffer.data()) : 0);
  // A whole number such as 72 comes out as "72" and gains ".0". Exponent forms such as "1e+05",
  // infinities and NaN stay as they are, since a suffix would make them unreadable as numbers.
  if (std::isfinite(value) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) {
    text += QStringLiteral(".0");
  }
  return text;
}

QString probeRect(const QRectF &rect) {
  return QStringLiteral("(%1, %2, %3, %4)")
      .arg(probeNumber(rect.x()), probeNumber(rect.y()), probeNumber(rect.width()), probeNumber(rect.height()));
}

const QList<ProbeStep> &probeSteps() {
  // The flags after the change are title, cluster and toolRail. Steps with none still get the
  // Export and anchor checks. The library step has to stay first while its position is the one
  // later steps are measured against.
  static const QList<ProbeStep> steps{
      {QStringLiteral("library"), ProbeChange::showLibrary, true},
      {QStringLiteral("develop-docked"), ProbeChange::showDevelopDocked, true, true, true},
      {QStringLiteral("develop-floating"), ProbeChange::floatInspector, false, false, true},
      {QStringLiteral("develop-redocked"), ProbeChange::redockInspector, false, false, true},
      {QStringLiteral("after-toggle-storm"), ProbeChange::toggleStorm},
      {QStringLiteral("after-update-storm"), ProbeChange::updateStorm},
      {QStringLiteral("develop-canvas-only"), ProbeChange::enterCanvasOnly},
      {QStringLiteral("develop-restored"), ProbeChange::leaveCanvasOnly},
  };
  return steps;
}

QString probeNoWindowFailure() { return QStringLiteral("no visible workspace window"); }

QString probeFailureLine(const QString &message) {
  return QStringLiteral("VORNEL_UI_PROBE: FAIL — ") + message + QLatin1Char('\n');
}

std::variant<QRectF, QString> checkSingleExport(const ProbeTree &tree, const QString &step, const QRectF &window) {
  // The tests run from existence to placement, so each may rely on the one before: a single
  // element, a readable frame, a usable size, then the position.
  const QList<const ProbeElement *> exports = allElements(tree, Toolbar::exportButton);
  if (exports.size() != 1) {
    return bracketed(step) +
           QStringLiteral("expected exactly one visible Export control, found %1").arg(exports.size());
  }
  if (!exports.front()->frame) return bracketed(step) + QStringLiteral("Export control has no resolvable frame");
  const QRectF frame = *exports.front()->frame;
  if (frame.width() < 1 || frame.height() < 1) {
    return bracketed(step) + QStringLiteral("Export control is zero-size (not hittable): ") + probeRect(frame);
  }
  // Positive when Export ends inside the window. With the window ending at 1440, a right edge of
  // 1420 gives 20 and passes, 1360 gives 80 and exceeds the limit of 72, and 1445 gives -5 and
  // sticks out.
  const double gap = window.right() - frame.right();
  if (gap < 0 || gap > probeExportMaxGap) {
    return bracketed(step) + QStringLiteral("Export is not pinned to the window trailing edge: gap ") +
           probeNumber(gap) + QStringLiteral("pt outside 0...") + probeNumber(probeExportMaxGap) +
           QStringLiteral("pt (export ") + probeRect(frame) + QStringLiteral(", window ") + probeRect(window) +
           QLatin1Char(')');
  }
  // The trailing edge alone says nothing about height, so the switcher serves as the reference for
  // the top bar. A switcher without a frame is a failure, not a skipped test.
  const std::optional<QRectF> switcher = firstFrame(tree, Toolbar::moduleSwitcher);
  if (!switcher) return switcherFailure(step);
  // Centres are compared, so controls of different heights still match: midpoints of 26 and 38 are
  // 12 apart and just pass.
  const double distance = std::abs(frame.center().y() - switcher->center().y());
  if (distance > probeBandTolerance) {
    return bracketed(step) + QStringLiteral("Export is NOT in the top-bar band: Export midY ") +
           probeNumber(frame.center().y()) + QStringLiteral(" vs switcher midY ") +
           probeNumber(switcher->center().y()) + QStringLiteral(" (Δ") + probeNumber(distance) +
           QStringLiteral(") — laid out but not visibly presented. Export frame ") + probeRect(frame);
  }
  return frame;
}

std::optional<QString> checkAnchor(const QString &step, double maxX, double anchor) {
  // Measured from the first step's edge and not the previous step's, so small shifts add up: from
  // an anchor of 1428, 1430 passes and 1430.5 fails.
  const double moved = std::abs(maxX - anchor);
  if (moved <= probeAnchorTolerance) return std::nullopt;
  return bracketed(step) + QStringLiteral("Export anchor moved ") + probeNumber(moved) + QStringLiteral("pt (maxX ") +
         probeNumber(maxX) + QStringLiteral(" vs anchor ") + probeNumber(anchor) +
         QStringLiteral(") — the window-trailing anchor is not stationary");
}

std::optional<QString> checkNoApplicationTitle(const ProbeTree &tree, const QString &step) {
  const std::optional<QRectF> switcher = firstFrame(tree, Toolbar::moduleSwitcher);
  if (!switcher) return switcherFailure(step);
  for (const ProbeElement &element : tree) {
    // An element without a frame cannot be placed in the band, so it is passed over here and does
    // not fail the check.
    if (!element.staticText || !element.frame) continue;
    const QRectF &frame = *element.frame;
    if (frame.width() <= 0 || frame.height() <= 0) continue;
    // Only vertical overlap counts, wherever the text sits across the window. With a switcher from
    // 10 to 38, a text ending at 9 is skipped while one ending at 10 touches the band and is
    // tested.
    if (frame.bottom() < switcher->top() || frame.top() > switcher->bottom()) continue;
    // Matches a whole entry of the list, so a longer text that merely includes the name does not
    // count.
    if (element.texts.contains(QStringLiteral("Vornel"))) {
      return bracketed(step) + QStringLiteral("application-title fallback is visible in the toolbar band: ") +
             probeRect(frame);
    }
  }
  return std::nullopt;
}

std::optional<QString> checkDevelopCluster(const ProbeTree &tree) {
  const std::optional<QRectF> exportFrame = firstFrame(tree, Toolbar::exportButton);
  if (!exportFrame) return QStringLiteral("[develop-cluster] Export control not resolvable");
  for (const QString &identifier : {Toolbar::before, Toolbar::split, Toolbar::flag}) {
    const std::optional<QRectF> control = firstFrame(tree, identifier);
    if (!control) {
      return QStringLiteral("[develop-cluster] action control '") + identifier +
             QStringLiteral("' missing from the tree in Develop");
    }
    // Each control is compared with Export alone; their order among themselves is not checked.
    // Equal midpoints fail too.
    if (!(exportFrame->center().x() > control->center().x())) {
      return QStringLiteral("[develop-cluster] Export (midX ") + probeNumber(exportFrame->center().x()) +
             QStringLiteral(") is not trailing of '") + identifier + QStringLiteral("' (midX ") +
             probeNumber(control->center().x()) + QLatin1Char(')');
    }
  }
  return std::nullopt;
}

std::optional<QString> checkToolRailSeated(const ProbeTree &tree, const QString &step, const QRectF &window) {
  const QList<const ProbeElement *> rails = allElements(tree, toolRail);
  if (rails.size() != 1) {
    return bracketed(step) +
           QStringLiteral("expected exactly one visible Develop tool rail, found %1").arg(rails.size());
  }
  if (!rails.front()->frame) return bracketed(step) + QStringLiteral("Develop tool rail has no resolvable frame");
  const QRectF rail = *rails.front()->frame;
  // All three must hold: a width within 4 of the expected one, a right edge within 4 of the
  // window's on either side, and a left edge that is not outside the window, for which there is no
  // tolerance.
  const bool seated = std::abs(rail.width() - railWidth) <= probeRailTolerance &&
                      std::abs(rail.right() - window.right()) <= probeRailTolerance && rail.left() >= window.left();
  if (seated) return std::nullopt;
  return bracketed(step) + QStringLiteral("tool rail is clipped or displaced: frame ") + probeRect(rail) +
         QStringLiteral(", expected width ") + probeNumber(railWidth) + QStringLiteral("pt at window maxX ") +
         probeNumber(window.right());
}

std::optional<QString> ProbeRun::check(const ProbeStep &step, const ProbeTree &tree) {
  // Runs first because its frame supplies the right edge for the anchor test; the variant holds a
  // message in place of the frame when it failed.
  const std::variant<QRectF, QString> exported = checkSingleExport(tree, step.name, window_);
  if (const auto *failure = std::get_if<QString>(&exported)) return *failure;
  const double maxX = std::get<QRectF>(exported).right();
  // The first step whose Export passes sets the anchor and has nothing to compare with. It stays
  // set even if a later check of that same step fails.
  if (!anchor_) {
    anchor_ = maxX;
  } else if (std::optional<QString> failure = checkAnchor(step.name, maxX, *anchor_)) {
    return failure;
  }
  if (step.title) {
    if (std::optional<QString> failure = checkNoApplicationTitle(tree, step.name)) return failure;
  }
  if (step.cluster) {
    if (std::optional<QString> failure = checkDevelopCluster(tree)) return failure;
  }
  if (step.toolRail) return checkToolRailSeated(tree, step.name, window_);
  return std::nullopt;
}

// Reports PASS without looking at earlier results, so it is meant for after every step's `check`
// has returned nothing. Before any anchor is measured the first number reads 0.0.
QString ProbeRun::passOutput() const {
  return QStringLiteral("VORNEL_UI_PROBE: geometry — Export anchor maxX ") + probeNumber(anchor_.value_or(0)) +
         QStringLiteral("; window ") + probeRect(window_) +
         QStringLiteral(
             "\nVORNEL_UI_PROBE: PASS — Export stays pinned, the Develop tool rail stays seated, and no "
             "application-title fallback appears across workspace transitions\n");
}

}  // namespace vornel::shell
