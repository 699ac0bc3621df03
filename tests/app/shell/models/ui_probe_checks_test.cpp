/*
 * Tests the rules of the layout self-check on hand-built element trees, with no real window. A
 * seated layout that passes is altered, run through a probe step, and the outcome compared as the
 * full failure text or as none. A run object carries the Export anchor from step to step, so the
 * single-rule cases take a fresh run each, while the drift and pass-report tests feed one run its
 * steps in order.
 */
#include <gtest/gtest.h>

#include "shell/models/ui_probe_checks.h"

#include <functional>
#include <ostream>

// Failures print as their text.
inline void PrintTo(const QString &text, std::ostream *out) { *out << text.toStdString(); }

namespace vornel::shell {
namespace {

const QRectF window(0, 0, 1920, 1200);

ProbeElement element(const QString &identifier, const QRectF &frame) { return {identifier, frame, false, {}}; }

// Only the first of the three strings is filled. The identifier stays empty, so lookups by
// identifier pass over such an element.
ProbeElement staticText(const QString &text, const QRectF &frame) {
  return {QString(), frame, true, {text, QString(), QString()}};
}

// A Develop window whose layout passes every rule: the switcher's band is
// y 8…36 (centre 22), Export ends 12 pt before the window's trailing edge.
ProbeTree seatedLayout() {
  // Export spans x 1848 to 1908 and the rail 1866 to 1920, flush with the window. The rail has to
  // stay last, since the passing-run test drops it with removeLast().
  return {
      element(QStringLiteral("main"), window),
      element(QStringLiteral("workspace.toolbar.module-switcher"), QRectF(10, 8, 156, 28)),
      element(QStringLiteral("workspace.toolbar.before"), QRectF(1600, 8, 40, 28)),
      element(QStringLiteral("workspace.toolbar.split"), QRectF(1650, 8, 40, 28)),
      element(QStringLiteral("workspace.toolbar.flag"), QRectF(1700, 8, 60, 28)),
      element(QStringLiteral("workspace.toolbar.export"), QRectF(1848, 8, 60, 28)),
      element(QStringLiteral("vornel.develop.toolRail"), QRectF(1866, 44, 54, 1156)),
  };
}

// The identifier must be present, because the search result is dereferenced unchecked; once a case
// has cleared an identifier, it cannot look it up again. The reference points into the tree, so
// use it before appending.
ProbeElement &find(ProbeTree &tree, const QString &identifier) {
  return *std::find_if(tree.begin(), tree.end(), [&](const ProbeElement &e) { return e.identifier == identifier; });
}

ProbeElement &exportControl(ProbeTree &tree) { return find(tree, QStringLiteral("workspace.toolbar.export")); }

// Every check of the develop-docked step, the first failure's message.
std::optional<QString> checkDevelopDocked(const ProbeTree &tree) {
  // A fresh run for each call keeps the anchor of one layout from judging the next: Export ends at
  // 1848 in the case with a gap of 72.0, but at 1908 in the seated one.
  ProbeRun run(window);
  const ProbeStep docked = probeSteps()[1];
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
  // return one. It catches a reordering of the steps, which would apply another step's rules.
  EXPECT_EQ(docked.name, QStringLiteral("develop-docked"));
  return run.check(docked, tree);
}

// Whole numbers keep one decimal, so 72 reads 72.0, while 0.1 stays 0.1 and 1908.25 keeps both
// digits.
TEST(UIProbeOutput, NumbersAndRectanglesReadBackWithAFraction) {
  struct Case {
    double value;
    const char *text;
  } cases[] = {{72, "72.0"},   {54, "54.0"}, {-3, "-3.0"},        {0, "0.0"},
               {72.5, "72.5"}, {0.1, "0.1"}, {1908.25, "1908.25"}};
  for (const Case &c : cases) EXPECT_EQ(probeNumber(c.value), QString::fromLatin1(c.text)) << c.value;
  EXPECT_EQ(probeRect(window), QStringLiteral("(0.0, 0.0, 1920.0, 1200.0)"));
  EXPECT_EQ(probeFailureLine(probeNoWindowFailure()),
            QStringLiteral("VORNEL_UI_PROBE: FAIL — no visible workspace window\n"));
}

// Several cases sit on either side of a limit. The gap is 1920 minus Export's right edge: x 1788
// gives 1920 - 1848 = 72 and passes, x 1787.5 gives 72.5 and fails. The band rule compares
// centres: y 20 puts Export's at 34, exactly 12 from the switcher's 22, and y 20.5 goes over. The
// rail may be 4 points too wide, so 58 passes and 58.5 does not.
TEST(UIProbeChecks, EachRuleAtItsLimits) {
  // Two rules fail on equality: a title starting at y 36, the band's bottom edge, counts as
  // inside, and Export must lie strictly right of the split control, so equal centres of 1878
  // fail.
  struct Case {
    const char *name;
    // Receives a newly built seated layout, so the cases don't build on one another.
    std::function<void(ProbeTree &)> change;
    // None: passes.
    std::optional<QString> failure;
  } cases[] = {
      {"the seated layout", [](ProbeTree &) {}, std::nullopt},
      {"Export gap of 72.0", [](ProbeTree &t) { exportControl(t).frame = QRectF(1788, 8, 60, 28); }, std::nullopt},
      {"Export gap of 72.5", [](ProbeTree &t) { exportControl(t).frame = QRectF(1787.5, 8, 60, 28); },
       QStringLiteral("[develop-docked] Export is not pinned to the window trailing edge: gap 72.5pt outside "
                      "0...72.0pt (export (1787.5, 8.0, 60.0, 28.0), window (0.0, 0.0, 1920.0, 1200.0))")},
      {"Export past the trailing edge", [](ProbeTree &t) { exportControl(t).frame = QRectF(1870, 8, 60, 28); },
       QStringLiteral("[develop-docked] Export is not pinned to the window trailing edge: gap -10.0pt outside "
                      "0...72.0pt (export (1870.0, 8.0, 60.0, 28.0), window (0.0, 0.0, 1920.0, 1200.0))")},
      {"zero-size Export", [](ProbeTree &t) { exportControl(t).frame = QRectF(1900, 8, 0.5, 28); },
       QStringLiteral("[develop-docked] Export control is zero-size (not hittable): (1900.0, 8.0, 0.5, 28.0)")},
      {"Export without a frame", [](ProbeTree &t) { exportControl(t).frame.reset(); },
       QStringLiteral("[develop-docked] Export control has no resolvable frame")},
      {"two Export controls", [](ProbeTree &t) { t.append(exportControl(t)); },
       QStringLiteral("[develop-docked] expected exactly one visible Export control, found 2")},
      {"no Export control", [](ProbeTree &t) { exportControl(t).identifier.clear(); },
       QStringLiteral("[develop-docked] expected exactly one visible Export control, found 0")},
      {"band distance of exactly 12", [](ProbeTree &t) { exportControl(t).frame = QRectF(1848, 20, 60, 28); },
       std::nullopt},
      {"band distance of 12.5", [](ProbeTree &t) { exportControl(t).frame = QRectF(1848, 20.5, 60, 28); },
       QStringLiteral("[develop-docked] Export is NOT in the top-bar band: Export midY 34.5 vs switcher midY 22.0 "
                      "(Δ12.5) — laid out but not visibly presented. Export frame (1848.0, 20.5, 60.0, 28.0)")},
      {"no switcher", [](ProbeTree &t) { find(t, QStringLiteral("workspace.toolbar.module-switcher")).frame.reset(); },
       QStringLiteral("[develop-docked] module switcher (top-bar reference) not resolvable")},
      {"\"Vornel\" inside the switcher's band",
       [](ProbeTree &t) { t.append(staticText(QStringLiteral("Vornel"), QRectF(900, 30, 80, 20))); },
       QStringLiteral("[develop-docked] application-title fallback is visible in the toolbar band: "
                      "(900.0, 30.0, 80.0, 20.0)")},
      {"\"Vornel\" touching the band's bottom edge",
       [](ProbeTree &t) { t.append(staticText(QStringLiteral("Vornel"), QRectF(900, 36, 80, 20))); },
       QStringLiteral("[develop-docked] application-title fallback is visible in the toolbar band: "
                      "(900.0, 36.0, 80.0, 20.0)")},
      {"\"Vornel\" below the band",
       [](ProbeTree &t) { t.append(staticText(QStringLiteral("Vornel"), QRectF(900, 36.5, 80, 20))); }, std::nullopt},
      {"\"Vornel Pro\" inside the band",
       [](ProbeTree &t) { t.append(staticText(QStringLiteral("Vornel Pro"), QRectF(900, 10, 80, 20))); }, std::nullopt},
      {"\"Vornel\" on a button, not a static text",
       [](ProbeTree &t) {
         t.append(staticText(QStringLiteral("Vornel"), QRectF(900, 10, 80, 20)));
         // Only the flag changes; the text and its place inside the band stay, which shows that
         // the title rule looks at static texts alone.
         t.back().staticText = false;
       },
       std::nullopt},
      {"flag control missing",
       [](ProbeTree &t) { find(t, QStringLiteral("workspace.toolbar.flag")).identifier.clear(); },
       QStringLiteral("[develop-cluster] action control 'workspace.toolbar.flag' missing from the tree in Develop")},
      {"split trailing Export",
       [](ProbeTree &t) { find(t, QStringLiteral("workspace.toolbar.split")).frame = QRectF(1848, 8, 60, 28); },
       QStringLiteral("[develop-cluster] Export (midX 1878.0) is not trailing of 'workspace.toolbar.split' "
                      "(midX 1878.0)")},
      {"rail width 58",
       [](ProbeTree &t) { find(t, QStringLiteral("vornel.develop.toolRail")).frame = QRectF(1862, 44, 58, 1156); },
       std::nullopt},
      {"rail width 58.5",
       [](ProbeTree &t) { find(t, QStringLiteral("vornel.develop.toolRail")).frame = QRectF(1861.5, 44, 58.5, 1156); },
       QStringLiteral("[develop-docked] tool rail is clipped or displaced: frame (1861.5, 44.0, 58.5, 1156.0), "
                      "expected width 54.0pt at window maxX 1920.0")},
      {"rail pushed 5 pt in from the edge",
       [](ProbeTree &t) { find(t, QStringLiteral("vornel.develop.toolRail")).frame = QRectF(1861, 44, 54, 1156); },
       QStringLiteral("[develop-docked] tool rail is clipped or displaced: frame (1861.0, 44.0, 54.0, 1156.0), "
                      "expected width 54.0pt at window maxX 1920.0")},
      {"no rail", [](ProbeTree &t) { find(t, QStringLiteral("vornel.develop.toolRail")).identifier.clear(); },
       QStringLiteral("[develop-docked] expected exactly one visible Develop tool rail, found 0")},
  };
  for (const Case &c : cases) {
    ProbeTree tree = seatedLayout();
    c.change(tree);
    EXPECT_EQ(checkDevelopDocked(tree), c.failure) << c.name;
  }
}

TEST(UIProbeChecks, TheAnchorIsTheFirstStepsExportAndMayDriftTwoPoints) {
  struct Case {
    double drift;
    std::optional<QString> failure;
  } cases[] = {
      {2.0, std::nullopt},
      {-2.0, std::nullopt},
      {2.5, QStringLiteral("[develop-floating] Export anchor moved 2.5pt (maxX 1905.5 vs anchor 1908.0) — the "
                           "window-trailing anchor is not stationary")},
  };
  for (const Case &c : cases) {
    // The three steps share this run. The first two see Export's right edge at 1908, the position
    // the third is measured against.
    ProbeRun run(window);
    const ProbeTree library = seatedLayout();
    ASSERT_EQ(run.check(probeSteps()[0], library), std::nullopt);
    ASSERT_EQ(run.check(probeSteps()[1], library), std::nullopt);
    ProbeTree moved = seatedLayout();
    // A positive drift moves Export left: 2.5 takes the right edge from 1908 to 1905.5. That is a
    // gap of 14.5, well inside the 72 allowed, so the drift rule alone is at work.
    exportControl(moved).frame = exportControl(moved).frame->translated(-c.drift, 0);
    EXPECT_EQ(run.check(probeSteps()[2], moved), c.failure) << c.drift;
  }
}

TEST(UIProbeChecks, APassingRunReportsTheAnchorAndTheWindow) {
  // One run takes the steps in order, because the final report names the anchor it remembers, 1848
  // + 60 = 1908.0.
  ProbeRun run(window);
  // Library has neither the Develop cluster nor the rail; later steps check
  // only what they list.
  ProbeTree library = seatedLayout();
  // Takes off the rail, the last element of the seated layout.
  library.removeLast();
  for (const ProbeStep &step : probeSteps()) {
    ASSERT_EQ(run.check(step, step.name == QLatin1String("library") ? library : seatedLayout()), std::nullopt)
        << qPrintable(step.name);
  }
  EXPECT_EQ(run.passOutput(),
            QStringLiteral("VORNEL_UI_PROBE: geometry — Export anchor maxX 1908.0; window (0.0, 0.0, 1920.0, 1200.0)\n"
                           "VORNEL_UI_PROBE: PASS — Export stays pinned, the Develop tool rail stays seated, and no "
                           "application-title fallback appears across workspace transitions\n"));
}

}  // namespace
}  // namespace vornel::shell
