/*
 * Checks the look of chips, pressable buttons and painted backgrounds by rendering them into
 * images and comparing single pixels with theme colours. Where a colour is translucent, the
 * expected one is worked out by laying it over what is beneath. Small sample widgets call the
 * paint functions from their paintEvent, under accessibility flags set before they are drawn. The
 * last test draws nothing and compares badge symbols with the icon table.
 */
#include "kit/badges.h"
#include "kit/views/chip.h"
#include "kit/views/chrome_materials.h"
#include "kit/views/theme.h"
#include "kit/gui/symbol_icon.h"
#include "widget_test_env.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace vornel::kit {
namespace {

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ensureWidgetApplication();
    test::setAccessibility(true, false, false);  // no animation: the end state draws at once
  }
};

// The chip drawn over the panel colour, as it sits in a toolbar.
QImage chipOverPanel(Chip &chip) {
  // No layout sizes the chip here, so it takes its own hint; the image has the same size, which
  // makes pixel positions equal to chip coordinates.
  chip.resize(chip.sizeHint());
  QImage image(chip.size(), QImage::Format_ARGB32);
  image.fill(Theme::panel());
  test::renderOnto(chip, image);
  return image;
}

TEST_F(ControlsTest, ActiveChipIsFilledAndOutlinedInAccentInactiveOnlyOutlined) {
  Chip active("Picks", {}, true);
  Chip inactive("Picks", {}, false);
  const QImage on = chipOverPanel(active);
  const QImage off = chipOverPanel(inactive);
  const QPoint inside(3, on.height() / 2);  // within the border, left of the text
  const QPoint edge(0, on.height() / 2);
  EXPECT_TRUE(test::near(on.pixelColor(inside), test::over(Theme::accentSoft(), Theme::panel())));
  // The outline is translucent and lies on the soft fill, so the expected colour is two blends
  // deep: panel, then fill, then line.
  EXPECT_TRUE(test::near(on.pixelColor(edge),
                         test::over(Theme::accentLine(), test::over(Theme::accentSoft(), Theme::panel())), 6));
  // An inactive chip has no fill, so the panel colour must come through unchanged.
  EXPECT_TRUE(test::near(off.pixelColor(inside), Theme::panel()));
  EXPECT_TRUE(test::near(off.pixelColor(edge), Theme::track(), 6));
}

TEST_F(ControlsTest, ClickingAChipReportsOnceAndLeavesItsStateToTheCaller) {
  Chip chip("Rejected", "xmark", false);
  chip.resize(chip.sizeHint());
  QSignalSpy clicks(&chip, &QAbstractButton::clicked);
  QTest::mouseClick(&chip, Qt::LeftButton, {}, QPoint(2, 2));  // a transparent corner still counts
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_FALSE(chip.isActive());
}

// A button that fills itself white, to see the press transform.
class WhiteButton : public PressableButton {
 public:
  using PressableButton::PressableButton;

 protected:
  // Fills exactly the rectangle it is handed, so a shrunken label leaves a frame of the background
  // showing.
  void paintLabel(QPainter &painter, const QRectF &rect) override { painter.fillRect(rect, Qt::white); }
};

TEST_F(ControlsTest, HeldButtonShrinksAboutItsCentreAndDims) {
  WhiteButton button;
  button.resize(100, 100);
  QImage image(button.size(), QImage::Format_ARGB32);
  image.fill(Qt::black);
  test::renderOnto(button, image);
  EXPECT_EQ(image.pixelColor(0, 0), Qt::white);

  QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(50, 50));
  // Cleared before each rendering, or the white of the one before would remain in the frame and
  // hide the shrinking.
  image.fill(Qt::black);
  test::renderOnto(button, image);
  EXPECT_EQ(image.pixelColor(0, 0), Qt::black);  // 0.97 leaves a 1.5 px frame
  // White at 0.9 over black gives 0.9 of 255 in each channel, about 230.
  EXPECT_TRUE(test::near(image.pixelColor(50, 50), QColor::fromRgbF(0.9f, 0.9f, 0.9f)));
  // The shrunken label begins at 1.5, so x = 2 already lies inside it; together with the black
  // corner this bounds the shrinking from both sides.
  EXPECT_TRUE(test::near(image.pixelColor(2, 50), QColor::fromRgbF(0.9f, 0.9f, 0.9f)));
  QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(50, 50));
  image.fill(Qt::black);
  test::renderOnto(button, image);
  EXPECT_EQ(image.pixelColor(0, 0), Qt::white);
}

// A widget painting the floating HUD background over black.
class HudSample : public QWidget {
 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    paintHudMaterial(painter, QRectF(rect()));
  }
};

TEST_F(ControlsTest, HudMaterialTurnsOpaqueWithABorderUnderTheAccessibilitySettings) {
  struct Case {
    bool reduceTransparency;
    bool increaseContrast;
    QColor centre;
    // Empty where no border is expected; the top edge must then match the material in the middle.
    std::optional<QColor> border;
  };
  const QColor material = test::over(withOpacity(Theme::surfaceSunken(), 0.78), Qt::black);
  // Either setting alone makes the background opaque and adds a white border; the border's opacity
  // is 0.12 for Reduce Transparency and 0.45 for Increase Contrast.
  const Case cases[] = {
      {false, false, material, std::nullopt},
      {true, false, Theme::surfaceSunken(), test::over(withOpacity(Qt::white, 0.12), Theme::surfaceSunken())},
      {false, true, Theme::surfaceSunken(), test::over(withOpacity(Qt::white, 0.45), Theme::surfaceSunken())},
  };
  for (const Case &c : cases) {
    // The last case leaves its flags set; SetUp puts them back before the next test of the
    // fixture.
    test::setAccessibility(true, c.reduceTransparency, c.increaseContrast);
    HudSample sample;
    sample.resize(60, 30);
    QImage image(sample.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    test::renderOnto(sample, image);
    EXPECT_TRUE(test::near(image.pixelColor(30, 15), c.centre)) << c.reduceTransparency << c.increaseContrast;
    const QColor edge = image.pixelColor(30, 0);
    if (c.border)
      EXPECT_TRUE(test::near(edge, *c.border, 6)) << edge.name().toStdString();
    else
      EXPECT_TRUE(test::near(edge, material));
  }
}

// A section header's scrim painted over white: light in material mode (a
// pinned header keeps the rows beneath from drawing under it), opaque under
// Reduce Transparency.
class SectionScrimSample : public QWidget {
 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    paintSectionHeaderScrim(painter, QRectF(rect()));
  }
};

TEST_F(ControlsTest, TheSectionHeaderScrimIsLightUnlessTransparencyIsReduced) {
  struct Case {
    bool reduceTransparency;
    QColor centre;
  };
  // The rows use two theme colours: surfaceSunken at 0.18 with the white beneath showing through,
  // and surface with nothing showing through.
  const Case cases[] = {
      {false, test::over(withOpacity(Theme::surfaceSunken(), 0.18), Qt::white)},
      {true, Theme::surface()},
  };
  for (const Case &c : cases) {
    test::setAccessibility(true, c.reduceTransparency, false);
    SectionScrimSample sample;
    sample.resize(100, 30);
    QImage image(sample.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    test::renderOnto(sample, image);
    EXPECT_TRUE(test::near(image.pixelColor(50, 15), c.centre))
        << c.reduceTransparency << image.pixelColor(50, 15).name().toStdString() << c.centre.name().toStdString();
    // The scrim stops 14 px short of either side.
    EXPECT_EQ(image.pixelColor(5, 15), QColor(Qt::white));
    // The scrim ends at 100 - 14 = 86, so 94 is still bare white, as 5 is on the left.
    EXPECT_EQ(image.pixelColor(94, 15), QColor(Qt::white));
  }
}

}  // namespace
}  // namespace vornel::kit

namespace vornel::kit {
namespace {

// A badge whose symbol the icon table lacks would draw as an empty square.
TEST(BadgeSymbols, EveryBadgeSymbolIsInTheIconTable) {
  test::ensureWidgetApplication();
  const QStringList table = kit::symbolNames();
  QStringList symbols;
  // The loops see just the values in these lists, so a new category, format or state has to be
  // added to its list to be checked here.
  for (const PresetCategory category : allPresetCategories) symbols.append(badgeSymbol(category));
  for (const SourceFormat format : allSourceFormats) symbols.append(badgeSymbol(format));
  for (const EditState state : allEditStates) symbols.append(badgeSymbol(state));
  for (const QString &symbol : symbols) EXPECT_TRUE(table.contains(symbol)) << symbol.toStdString();
}

}  // namespace
}  // namespace vornel::kit
