// The inspector's section list: order, titles, keys, defaults, markers and
// resets, from facts the test chooses and from a real session.

#include "develop/inspector_sections.h"

#include <gtest/gtest.h>

#include "bridge/mock_engine.h"
#include "fake_library.h"
#include "inspector_test_contract.h"
#include "qt_event_loop.h"
#include "session/edit_session.h"
#include "session/session_library.h"

namespace vornel::develop {
namespace {

using Kind = InspectorSectionKind;

// Hides the shared contract behind a short name; passing false drops the sharpness parameter, the
// sole member of Detail.
bridge::RecipeContract contract(bool withDetail = true) { return test::smallInspectorContract(withDetail); }

QStringList titles(const QList<InspectorSection> &sections) {
  QStringList list;
  for (const InspectorSection &section : sections) list.append(section.title);
  return list;
}

// Returns a reference into the given list, so use it while that list lives. A temporary list lasts
// to the end of the full expression, which is enough to read one field.
const InspectorSection &find(const QList<InspectorSection> &sections, Kind kind) {
  for (const InspectorSection &section : sections)
    if (section.kind == kind) return section;
  // Static, so that the reference stays valid after the return. The failure is recorded without
  // ending the test.
  static const InspectorSection none{};
  ADD_FAILURE() << "no such section";
  return none;
}

TEST(InspectorSectionsTest, ShowsTheSectionsInOrderWithTheirDefaults) {
  // Default facts describe a photo that is not raw, hence no Optics section.
  const QList<InspectorSection> sections = inspectorSections({}, contract());
  EXPECT_EQ(titles(sections),
            QStringList({"Scope", "Light", "Color", "Effects", "Detail", "Creative LUT", "Date Stamp"}));
  for (const InspectorSection &section : sections) {
    // Light and Color start open, the other sections and all nested ones closed.
    const bool open = section.kind == Kind::Light || section.kind == Kind::Color;
    EXPECT_EQ(section.initiallyExpanded, open) << section.title.toStdString();
    EXPECT_EQ(section.id, "grp-" + section.title);
    EXPECT_EQ(section.storageKey, section.title);
    EXPECT_FALSE(section.touched);
    for (const InspectorSection &nested : section.nested) EXPECT_FALSE(nested.initiallyExpanded);
  }
  EXPECT_EQ(titles(find(sections, Kind::Light).nested), QStringList({"Tone Curve"}));
  // The nested section is titled Tone Curve, but its id and reset group use the contract's group
  // name, Curve.
  EXPECT_EQ(find(sections, Kind::Light).nested[0].id, "grp-Curve");
  EXPECT_EQ(find(sections, Kind::Light).nested[0].resetGroup, "Curve");
  // Only the groups the contract has get a nested section.
  EXPECT_EQ(titles(find(sections, Kind::Color).nested), QStringList({"Color Mix"}));
  // Scope has no group of parameters to reset.
  EXPECT_FALSE(find(sections, Kind::Scope).resetGroup);
  // Without a Detail parameter in the contract the whole section goes, and the rest keep their
  // order.
  EXPECT_EQ(titles(inspectorSections({}, contract(false))),
            QStringList({"Scope", "Light", "Color", "Effects", "Creative LUT", "Date Stamp"}));
}

TEST(InspectorSectionsTest, AFilmStockMovesEffectsUnderScopeUnderItsName) {
  InspectorSectionFacts facts;
  facts.filmStockActive = isFilmStockActive(true, QStringLiteral("Warm Film 400"));
  facts.selectedPreset = QStringLiteral("Warm Film 400");
  const QList<InspectorSection> sections = inspectorSections(facts, contract());
  ASSERT_GE(sections.size(), 2);
  // Index 1 is directly below Scope.
  const InspectorSection &effects = sections[1];
  EXPECT_EQ(effects.kind, Kind::Effects);
  EXPECT_EQ(effects.title, "Warm Film 400");
  // Only the title takes the film's name. Key, id and reset group stay with Effects, so whatever
  // is stored under the key does not depend on which film is chosen.
  EXPECT_EQ(effects.storageKey, "Effects");
  EXPECT_EQ(effects.id, "grp-Effects");
  EXPECT_EQ(effects.resetGroup, "Effects");
  EXPECT_TRUE(effects.initiallyExpanded);
  // Together with the next check this shows that the section is moved and renamed, not added a
  // second time.
  EXPECT_EQ(titles(sections).count("Warm Film 400"), 1);
  EXPECT_FALSE(titles(sections).contains("Effects"));
  // Not a film name, or no active target: fifth, closed.
  EXPECT_FALSE(isFilmStockActive(false, QStringLiteral("Warm Film 400")));
  EXPECT_FALSE(isFilmStockActive(true, QStringLiteral("Mono Grain")));
  const QList<InspectorSection> plain = inspectorSections({}, contract());
  // Without a film stock, Effects stands at index 3, after Scope, Light and Color.
  EXPECT_EQ(plain[3].title, "Effects");
  EXPECT_FALSE(plain[3].initiallyExpanded);
}

TEST(InspectorSectionsTest, OpticsShowsForRawAndMarksLensEdits) {
  // A distortion of 1e-6 in either direction still counts as none, while 2e-6 marks the section.
  // Lens correction marks it by itself, even at distortion 0.
  const struct {
    bool lensCorrection;
    double distortion;
    bool touched;
  } cases[] = {{false, 0, false},   {false, 1e-6, false}, {false, -1e-6, false},
               {false, 2e-6, true}, {false, -2e-6, true}, {true, 0, true}};
  for (const auto &c : cases) {
    InspectorSectionFacts facts;
    facts.isRaw = true;
    facts.lensCorrection = c.lensCorrection;
    facts.manualDistortion = c.distortion;
    const QList<InspectorSection> sections = inspectorSections(facts, contract());
    EXPECT_EQ(titles(sections),
              QStringList({"Scope", "Light", "Color", "Effects", "Detail", "Optics", "Creative LUT", "Date Stamp"}));
    const InspectorSection &optics = find(sections, Kind::Optics);
    // The id is built from Lens although the title is Optics, so code that looks the section up by
    // id must not derive it from the title.
    EXPECT_EQ(optics.id, "grp-Lens");
    EXPECT_FALSE(optics.resetGroup);
    EXPECT_EQ(optics.touched, c.touched) << c.distortion;
  }
}

TEST(InspectorSectionsTest, MarkersFollowGroupsCurvesAndWhiteBalance) {
  InspectorSectionFacts facts;
  // An edited curve marks the nested Tone Curve and also its parent Light, so the edit shows while
  // Light is closed.
  facts.curvesAreIdentity = false;
  QList<InspectorSection> sections = inspectorSections(facts, contract());
  EXPECT_TRUE(find(sections, Kind::Light).touched);
  EXPECT_TRUE(find(sections, Kind::Light).nested[0].touched);
  EXPECT_FALSE(find(sections, Kind::Color).touched);

  facts = {};
  // White balance has no slider row in Color, yet it marks that section through a fact of its own.
  facts.whiteBalanceIsDirty = true;
  EXPECT_TRUE(find(inspectorSections(facts, contract()), Kind::Color).touched);

  facts = {};
  // The callback is asked by group name. Answering yes for Color Mix alone marks the nested
  // section and its parent Color, and leaves Light unmarked.
  facts.groupIsDirty = [](const QString &group) { return group == "Color Mix"; };
  sections = inspectorSections(facts, contract());
  EXPECT_TRUE(find(sections, Kind::Color).touched);
  EXPECT_TRUE(find(sections, Kind::Color).nested[0].touched);
  EXPECT_FALSE(find(sections, Kind::Light).touched);
  // Markers are not part of the shape: no widget needs rebuilding for them.
  EXPECT_EQ(sectionShape(sections), sectionShape(inspectorSections({}, contract())));
}

TEST(InspectorSectionsTest, SymbolsComeFromTheFixedTable) {
  EXPECT_EQ(sectionSymbol("Optics"), "camera.metering.matrix");
  // Title and id name of the section, Optics and Lens, lead to the same symbol.
  EXPECT_EQ(sectionSymbol("Lens"), "camera.metering.matrix");
  EXPECT_EQ(sectionSymbol("Effects"), "camera.filters");
  EXPECT_EQ(sectionSymbol("Tone Curve"), "chart.xyaxis.line");
  // The lookup is exact, and an unknown name gives an empty string. A film's name is unknown too,
  // so a renamed Effects section needs its storage key for the symbol.
  EXPECT_EQ(sectionSymbol("effects"), "");
  EXPECT_EQ(sectionSymbol("Warm Film 400"), "");
}

TEST(InspectorSectionsTest, ColoursResetTakesTheWhiteBalanceAlong) {
  vornel::test::ensureCoreApplication();
  session::test::FakeLibrary library;
  // The contract is set before bind, so the session finds it in the library from the start.
  library.contractValue = contract();
  session::EditSession session(std::make_shared<bridge::MockEngine>(), {});
  session.bind(&library);
  const QString path = library.folder.filePath("a.jpg");
  session.beginOpen(path);
  session.loadPhoto(session.engine().open(path).result().value(), path, {});
  // Changes one value in Light, one in Color and the white balance's temperature in a copy of the
  // document, then hands it back as a whole.
  const auto edited = [&] {
    bridge::EditDoc doc = session.doc();
    doc.recipe["saturation"] = 0.4;
    doc.recipe["exposure"] = 0.5;
    doc.recipe["temperature"] = 0.3;
    session.setDoc(doc);
  };
  edited();
  // Here the facts are read from the session itself, so the marker depends on the edits just made.
  const QList<InspectorSection> sections = inspectorSections(inspectorSectionFacts(session, contract()), contract());
  EXPECT_TRUE(find(sections, Kind::Color).touched);
  // Resetting Light returns exposure from 0.5 to 0 and must leave both Color values, 0.4 and 0.3,
  // alone.
  resetSection(session, find(sections, Kind::Light));
  EXPECT_EQ(session.doc().recipe.value("exposure"), 0);
  EXPECT_EQ(session.doc().recipe.value("temperature"), 0.3);
  EXPECT_EQ(session.doc().recipe.value("saturation"), 0.4);
  // One reset clears saturation and temperature together. If temperature stayed at 0.3, Color
  // would remain marked after its own reset.
  resetSection(session, find(sections, Kind::Color));
  EXPECT_EQ(session.doc().recipe.value("saturation"), 0);
  EXPECT_EQ(session.doc().recipe.value("temperature"), 0);
  // The facts are gathered again, because the earlier list is a snapshot from before the resets.
  EXPECT_FALSE(find(inspectorSections(inspectorSectionFacts(session, contract()), contract()), Kind::Color).touched);
}

}  // namespace
}  // namespace vornel::develop
