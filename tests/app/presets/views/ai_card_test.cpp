/*
 * Drives the AI card and the layer that places it through whole runs of the agent, with a scripted
 * server, engine and settings behind them. A test sets the server's answer first, then starts a
 * run with finish() or generate(), lets it settle and pending events run, and looks the card's
 * parts up by object name. Status, takes and strength live in the agent, the recipe and history in
 * the session, so checks read both those and the widgets. The later tests time the card's entrance
 * and exit, which depend on the process-wide Reduce Motion setting.
 */
#include "agent_fixture.h"
#include "kit/views/slider_track.h"
#include "kit/views/theme.h"
#include "presets/preset_store.h"
#include "presets/views/ai_card.h"
#include "presets/views/ai_card_layer.h"
#include "presets/views/ai_card_parts.h"
#include "session/viewport_state.h"
#include "basics/app_defaults.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QSet>
#include <QTest>

namespace vornel::presets {
namespace {

using test::ScriptedAIEngine;
using Kind = AIRunStatus::Kind;

// One QApplication for the widgets, made before any fixture, with the
// process-wide settings on a temporary file.
class WidgetApplication : public ::testing::Environment {
 public:
  // QApplication keeps referring to argc and argv for as long as it lives, so these are static
  // rather than locals of SetUp(). The application itself is not deleted, which spares the tests
  // any question of order at exit.
  void SetUp() override {
    static int argc = 1;
    static char name[] = "ai-card-tests";
    static char *argv[] = {name, nullptr};
    static QApplication *application = new QApplication(argc, argv);
    (void)application;
    const auto settingsFile = vornel::test::scratch_dir("app-settings") / "settings.json";
    shell::AppDefaults::setStore(std::make_unique<shell::AppDefaults>(QString::fromStdString(settingsFile.string())));
  }
};
// Runs during static initialisation, before the tests start. GoogleTest takes ownership of the
// environment, so nothing here may delete it.
const auto *const widgetApplication = ::testing::AddGlobalTestEnvironment(new WidgetApplication);

// Holds the card or the layer under test and notes what the card asks of its surroundings. Members
// go in reverse order of declaration, so the card and the canvas are destroyed before the presets
// they point at, and the base's agent and session outlast them too. Keep that order when adding
// members.
class AICardTest : public test::AgentFixture {
 protected:
  AICardTest() {
    contract.parameters = {
        bridge::ParamSpec{.name = "exposure", .label = "Exposure", .group = "Light"},
        bridge::ParamSpec{.name = "texture", .label = "Texture", .group = "Detail"},
        bridge::ParamSpec{.name = "toneShadows", .label = "Shadows Tone", .group = "Curve"},
    };
  }

  // Reuses an agent that is already there, so a second call puts a new card on the same run state.
  // It also destroys the earlier card: a reference from the first call must not be used after the
  // second.
  AICard &makeCard(bool embedded = false) {
    if (!agent) makeAgent();
    AICardLibrary services;
    services.presets = &presets;
    services.engine = engine.get();
    services.contract = [this] { return std::optional(contract); };
    services.setStatus = [this](const QString &text, std::optional<kit::ToastKind> toast) {
      statuses.append({text, toast});
    };
    services.askPresetName = [this](QWidget *, const QString &suggestion) {
      offered.append(suggestion);
      return typedName;
    };
    card = std::make_unique<AICard>(*agent, session, services, settings, embedded);
    card->resize(card->isEmbedded() ? 600 : AICard::maxFloatingWidth, 400);
    return *card;
  }

  // A card layer over a shown 1200×800 canvas, as Develop places it.
  AICardLayer &showLayer() {
    // Makes a fresh agent without looking for an existing one, so call it once, at the start of a
    // test. The layer is a child created before the canvas is shown, and so is shown along with
    // it. Its library has no callbacks, unlike the one in makeCard().
    makeAgent();
    layerCanvas = std::make_unique<QWidget>();
    layerCanvas->resize(1200, 800);
    auto *layer = new AICardLayer(*agent, session, AICardLibrary{&presets, engine.get(), {}, {}, {}}, settings,
                                  layerCanvas.get());
    layer->setGeometry(layerCanvas->rect());
    layerCanvas->show();
    return *layer;
  }

  template <class T = QWidget>
  T *part(const QString &name) const {
    // Gives null when the card has no such part at the moment. Panels are replaced as the status
    // changes, so look a part up again after a run instead of keeping the pointer.
    return card->findChild<T *>(name);
  }
  // A name that is not found gives an empty string, so a comparison with the expected text fails
  // instead of crashing.
  QString textOf(const QString &name) const {
    if (auto *text = part<CardText>(name)) return text->text();
    if (auto *label = part<QLabel>(name)) return label->text();
    return {};
  }
  // Asks isHidden() because many tests never show the card itself: isVisible() would then be false
  // for every part in it, whatever its own state.
  bool showing(const QString &name) const {
    auto *widget = part(name);
    return widget && !widget->isHidden();
  }
  // Pending events are run after the agent has settled, so that updates queued for the card are
  // done before the test looks at it. A failed ASSERT_TRUE leaves this helper alone; the calling
  // test goes on.
  void finish(const char *prompt) {
    agent->generate(QString::fromLatin1(prompt), session);
    ASSERT_TRUE(settle());
    QCoreApplication::processEvents();
  }

  bridge::RecipeContract contract;
  PresetStore presets{dir.filePath(QStringLiteral("presets"))};
  std::unique_ptr<AICard> card;
  std::unique_ptr<QWidget> layerCanvas;  // owns the layer
  QList<QPair<QString, std::optional<kit::ToastKind>>> statuses;
  QStringList offered;
  // Empty means that the name dialog was cancelled.
  std::optional<QString> typedName;
};

// Takes one card through running, review, error and account and back to idle, so it also shows
// that a panel gives way to the next.
TEST_F(AICardTest, EachStatusShowsItsPanel) {
  AICard &view = makeCard();
  EXPECT_FALSE(view.hasContent());
  EXPECT_EQ(part(QStringLiteral("aiCard.running")), nullptr);

  // The delay holds the answer back long enough for the running panel to be checked straight after
  // generate().
  server.answer(test::path, {200, test::answered, std::chrono::milliseconds(400)});
  agent->generate(QStringLiteral("warmer"), session);
  ASSERT_TRUE(showing(QStringLiteral("aiCard.running")));
  EXPECT_EQ(textOf(QStringLiteral("aiCard.prompt")), QStringLiteral("\u201Cwarmer\u201D"));
  ASSERT_TRUE(settle());
  QCoreApplication::processEvents();

  ASSERT_TRUE(showing(QStringLiteral("aiCard.review")));
  EXPECT_EQ(textOf(QStringLiteral("aiCard.title")), QStringLiteral("AI look applied"));
  EXPECT_EQ(textOf(QStringLiteral("aiCard.summary")), QStringLiteral("Brighter exposure."));
  EXPECT_GT(view.arrivalSweepOpacity(), 0.5) << "a fresh review arrives with the sweep";

  // This body carries no message, so the text comes from the status code; the 401 further down
  // brings its own message, which is shown as it is.
  server.answer(test::path, {500, "{}"});
  finish("cooler");
  ASSERT_TRUE(showing(QStringLiteral("aiCard.error")));
  EXPECT_EQ(textOf(QStringLiteral("aiCard.title")), QStringLiteral("Couldn't generate"));
  EXPECT_EQ(textOf(QStringLiteral("aiCard.message")), QStringLiteral("Server error (500)"));
  EXPECT_TRUE(part<QAbstractButton>(QStringLiteral("aiCard.tryAgain"))->isEnabled());

  server.answer(test::path, {401, R"({"message":"Sign in to keep going"})"});
  finish("moodier");
  ASSERT_TRUE(showing(QStringLiteral("aiCard.account")));
  EXPECT_EQ(textOf(QStringLiteral("aiCard.title")), QStringLiteral("AI account check"));
  EXPECT_EQ(textOf(QStringLiteral("aiCard.message")), QStringLiteral("Sign in to keep going"));

  // The click changes the agent's status and the session's destination at once, while the card is
  // checked for being empty after events have run.
  part<QAbstractButton>(QStringLiteral("aiCard.openPresets"))->click();
  EXPECT_EQ(agent->status(), AIRunStatus::idle());
  EXPECT_EQ(session.viewport().destination(), bridge::EditorDestination::Presets);
  QCoreApplication::processEvents();
  EXPECT_FALSE(view.hasContent());
}

TEST_F(AICardTest, UnderReduceMotionTheBarsStayStillAndNoSweepShows) {
  // The store serves the whole process, so the last line turns the setting off again for the tests
  // that follow.
  shell::AppDefaults::store().setValue(shell::AppStorageKeys::reduceMotion, true);
  makeCard();
  server.answer(test::path, {200, test::answered, std::chrono::milliseconds(300)});
  agent->generate(QStringLiteral("warmer"), session);
  // A QPointer becomes null when its widget is deleted, which lets the check after the wait tell
  // bars at rest from bars already gone. The wait is half the server's delay, so normally they are
  // still there.
  const QPointer<ProgressBars> bars = part<ProgressBars>(QStringLiteral("aiCard.progress"));
  ASSERT_NE(bars, nullptr);
  QTest::qWait(150);
  // A loaded machine may take in the answer meanwhile, and the review
  // replaces the bars: nothing left to have moved.
  if (bars) EXPECT_EQ(bars->opacity(), ProgressBars::restingOpacity);
  ASSERT_TRUE(settle());
  EXPECT_EQ(card->arrivalSweepOpacity(), 0.0);
  shell::AppDefaults::store().setValue(shell::AppStorageKeys::reduceMotion, false);
}

TEST_F(AICardTest, TheAllowanceLineFollowsTheStoredFigures) {
  struct Case {
    std::optional<qint64> remaining, limit;
    QString line;
    double fraction;
  };
  // Used is limit minus remaining: {5, 20} gives 15, a fraction of 0.75. A limit that is missing
  // or negative counts as 5, so {2, -3} gives 3 of 5. With no figure for what remains, the whole
  // limit counts as used, and more remaining than the limit, as in {30, 10}, gives 0 rather than
  // -20.
  const Case cases[] = {
      {0, 20, "20 of 20 free AI presets used this month", 1.0},
      {5, 20, "15 of 20 free AI presets used this month", 0.75},
      {std::nullopt, std::nullopt, "5 of 5 free AI presets used this month", 1.0},
      {2, -3, "3 of 5 free AI presets used this month", 0.6},
      {30, 10, "0 of 10 free AI presets used this month", 0.0},
  };
  for (const Case &c : cases) {
    const AICard::Allowance figures = AICard::allowance(c.remaining.value_or(-1), c.limit.value_or(0));
    EXPECT_EQ(AICard::allowanceLine(figures), c.line);
    EXPECT_DOUBLE_EQ(QuotaBar(figures.used, figures.limit).fraction(), c.fraction) << c.line.toStdString();
  }

  makeCard();
  // The figures arrive in the response's headers, since the body is empty, and reach the usage
  // line through the run.
  server.answer(
      test::path,
      {402, "{}", std::chrono::milliseconds(0), {{"X-Vornel-AI-Remaining", "0"}, {"X-Vornel-AI-Limit", "20"}}});
  finish("warmer");
  ASSERT_TRUE(showing(QStringLiteral("aiCard.conversion")));
  EXPECT_EQ(textOf(QStringLiteral("aiCard.usage")), QStringLiteral("20 of 20 free AI presets used this month"));
  // Changes the stored figure without a new run. The limit of 20 from the headers still holds, so
  // the line becomes 20 - 15 = 5 used.
  settings.setValue(shell::AppStorageKeys::aiRemaining, 15);
  QCoreApplication::processEvents();
  EXPECT_EQ(textOf(QStringLiteral("aiCard.usage")), QStringLiteral("5 of 20 free AI presets used this month"));
}

TEST_F(AICardTest, PillsOpenTheirGroupAndTheStrengthBlendsBackToTheBase) {
  ScriptedAIEngine::readEdit =
      R"({"ok":{"recipe":{"exposure":0.5,"contrast":0.0,"texture":-0.4,"toneShadows":0.3,"mystery":0.2,"temperature":9},"reset":false,"explanation":"x"}})";
  makeCard();
  // Taken before the run, because the run applies its edit to the document and the base could not
  // be read from there afterwards.
  const bridge::Recipe base = session.doc().recipe;
  finish("warmer");
  auto *exposure = part<ChangePill>(QStringLiteral("aiCard.change.exposure"));
  ASSERT_NE(exposure, nullptr);
  EXPECT_EQ(exposure->delta(), QStringLiteral("+0.50"));
  EXPECT_EQ(exposure->toolTip(), QStringLiteral("Show Exposure in the inspector"));
  auto *texture = part<ChangePill>(QStringLiteral("aiCard.change.texture"));
  EXPECT_EQ(texture->deltaColor(), kit::Theme::danger());
  EXPECT_EQ(part(QStringLiteral("aiCard.change.temperature")), nullptr);

  // The sections that a click must leave expanded, and the group it must reveal; no group means
  // that the click has no effect.
  struct Case {
    const char *name;
    QStringList sections;
    std::optional<QString> group;
  };
  // What is revealed need not be the contract's own group: texture is listed under Detail there
  // but opens Effects. toneShadows expands two sections yet reveals a single group, Curve.
  const Case cases[] = {
      {"toneShadows", {"Light", "Tone Curve"}, "Curve"},
      {"texture", {"Effects"}, "Effects"},
      {"mystery", {}, std::nullopt},
  };
  for (const Case &c : cases) {
    // The nonce goes up by one with each reveal, so a repeated reveal of the same group can be
    // told from none. Starting from Crop makes the move to Edit visible, and equally its absence
    // for mystery.
    const int nonce = session.viewport().revealNonce();
    session.go(bridge::EditorDestination::Crop);
    part<QAbstractButton>(QStringLiteral("aiCard.change.") + c.name)->click();
    for (const QString &section : c.sections)
      EXPECT_TRUE(settings.sectionExpanded(section, false)) << c.name << " " << section.toStdString();
    EXPECT_EQ(session.viewport().revealNonce(), nonce + (c.group ? 1 : 0)) << c.name;
    if (c.group) {
      EXPECT_EQ(session.viewport().revealGroup(), c.group);
      EXPECT_EQ(session.viewport().destination(), bridge::EditorDestination::Edit);
    } else {
      EXPECT_EQ(session.viewport().destination(), bridge::EditorDestination::Crop)
          << "a name the contract lacks does nothing";
    }
  }

  // 12.5 percent is shown as 13: the readout rounds up here, where cutting off the decimals would
  // give 12.
  agent->setStrength(0.125);
  EXPECT_EQ(textOf(QStringLiteral("aiCard.strengthReadout")), QStringLiteral("13%"));
  auto *slider = part<kit::SliderTrack>(QStringLiteral("aiCard.strengthSlider"));
  ASSERT_NE(slider, nullptr);
  // The card has not been shown, so the slider gets a known size by hand. A click at x = 0 then
  // lands on its left end, which is strength 0.
  slider->resize(200, 20);
  QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(0, 10));
  EXPECT_EQ(agent->strength(), 0.0);
  // At strength 0 the edited values must equal the base again. The fallback of 0 is the same on
  // both sides, so a value absent from both recipes compares equal.
  for (const QString &name : {QStringLiteral("exposure"), QStringLiteral("texture"), QStringLiteral("toneShadows")})
    EXPECT_EQ(session.doc().recipe.value(name, 0), base.value(name, 0)) << name.toStdString();
  EXPECT_EQ(exposure->delta(), QStringLiteral("+0.50")) << "the pills keep the full change";
}

// The change row has no background of its own: beside and between its pills
// the card's own material shows, as it does under the row.
TEST_F(AICardTest, TheChangeRowLiesOnTheCardsMaterial) {
  // A single change leaves the right end of the row free of pills, which is where the colours are
  // sampled.
  ScriptedAIEngine::readEdit = R"({"ok":{"recipe":{"exposure":0.5},"reset":false,"explanation":"x"}})";
  makeCard();
  finish("warmer");
  card->show();
  card->layout()->activate();
  auto *row = part(QStringLiteral("aiCard.changes"));
  ASSERT_NE(row, nullptr);
  const QRect place(row->mapTo(card.get(), QPoint(0, 0)), row->size());
  const QImage picture = card->grab().toImage();
  // The reference colour comes from 4 px below the row, in the same column as the samples, so a
  // material that varies across the card's width does not disturb the comparison.
  const QColor material = picture.pixelColor(place.right() - 2, place.bottom() + 4);
  for (const QPoint &at : {QPoint(place.right() - 2, place.center().y()), QPoint(place.right() - 2, place.top() + 1)}) {
    const QColor seen = picture.pixelColor(at);
    // The differences of the four channels are added up: 2 in each still passes, 9 in one channel
    // alone does not. Alpha counts too, as the card is translucent.
    EXPECT_LE(std::abs(seen.red() - material.red()) + std::abs(seen.green() - material.green()) +
                  std::abs(seen.blue() - material.blue()) + std::abs(seen.alpha() - material.alpha()),
              8)
        << "at " << at.x() << "," << at.y() << ": " << seen.name(QColor::HexArgb).toStdString() << " on "
        << material.name(QColor::HexArgb).toStdString();
  }
}

// Six changes with long labels do not fit one line of the floating card:
// the pills wrap, each whole and inside the card, and the card grows to hold
// them.
TEST_F(AICardTest, PillsThatDoNotFitOneLineWrapWhole) {
  ScriptedAIEngine::readEdit =
      R"({"ok":{"recipe":{"exposure":0.5,"texture":-0.4,"toneShadows":0.3,"shadowsHueShift":0.25,)"
      R"("highlightsSaturation":-0.2,"grainAmount":0.2},"reset":false,"explanation":"x"}})";
  makeCard();
  finish("warmer");
  card->show();
  const int oneLine = part(QStringLiteral("aiCard.change.exposure"))->sizeHint().height();
  const QRect inside = card->panelRect().marginsRemoved(QMargins(AICard::margin, 0, AICard::margin, 0));
  // No layer sizes the card here, so the test gives it the height its content needs at this width,
  // then forces the layout so that the pills' positions can be read at once.
  card->resize(card->width(), card->heightForWidth(card->width()));
  card->layout()->activate();
  QList<ChangePill *> pills = card->findChildren<ChangePill *>();
  ASSERT_EQ(pills.size(), 6);
  QSet<int> lines;
  for (ChangePill *pill : pills) {
    const QRect place(pill->mapTo(card.get(), QPoint(0, 0)), pill->size());
    EXPECT_TRUE(inside.contains(place)) << pill->label().toStdString();
    EXPECT_EQ(pill->size(), pill->sizeHint()) << pill->label().toStdString();
    // Pills on one line share their top edge, so the number of distinct tops is the number of
    // lines.
    lines.insert(place.top());
  }
  EXPECT_GE(lines.size(), 2);
  EXPECT_GE(part(QStringLiteral("aiCard.changes"))->height(), 2 * oneLine);
}

TEST_F(AICardTest, TakesShowAsTilesRenderedOnceTheCurrentOutlined) {
  makeCard();
  finish("warmer");
  EXPECT_EQ(part(QStringLiteral("aiCard.takes")), nullptr) << "one take, no strip";
  // An exposure of the opposite sign gives the second take a recipe of its own, so the last check
  // can tell which take was rendered.
  ScriptedAIEngine::readEdit = R"({"ok":{"recipe":{"exposure":-0.5,"contrast":0.0},"reset":false,"explanation":"y"}})";
  // Picks the strip's renders out of the engine's whole list by their size. It returns indexes,
  // which stay valid as further renders are appended, where a pointer to an element might not.
  const auto thumbnails = [this] {
    QList<qsizetype> found;
    for (qsizetype i = 0; i < engine->renders.size(); ++i)
      if (engine->renders[i].request.maxEdge == 96) found.append(i);
    return found;
  };
  EXPECT_TRUE(thumbnails().isEmpty());
  agent->regenerate(session);
  ASSERT_TRUE(settle());
  QCoreApplication::processEvents();
  ASSERT_TRUE(showing(QStringLiteral("aiCard.takes")));
  ASSERT_EQ(agent->takes().size(), 2);
  // Looks the tile up by the take's id on every call, so it also finds the new tile after the
  // strip has been replaced.
  const auto tile = [this](int i) { return part<TakeTile>(QStringLiteral("aiCard.take.") + agent->takes()[i].id); };
  EXPECT_FALSE(tile(0)->isCurrent());
  EXPECT_TRUE(tile(1)->isCurrent());
  ASSERT_EQ(thumbnails().size(), 2) << "one render per take";
  EXPECT_FALSE(engine->renders[thumbnails()[0]].request.crop.has_value());

  // The first take's render fails; the second's arrives.
  engine->renders[thumbnails()[0]].answer(bridge::EngineError::noSession());
  QImage image(96, 64, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  engine->renders[thumbnails()[1]].answer(bridge::RenderResult{0, 96, 64, png});
  // The picture may take a few turns of the event loop to arrive. One thumbnail is the full count
  // here, because the first take's render failed.
  ASSERT_TRUE(vornel::test::runEventLoopUntil([&] { return card->takeThumbnails().size() == 1; }, 30000));
  // The middle of the top row of pixels lies on the outline, the centre of the tile on the red
  // picture.
  const QImage drawn = tile(1)->grab().toImage();
  EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, 0).rgb(), kit::Theme::accent().rgb()) << "a 2 px accent outline";
  EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, drawn.height() / 2).rgb(), QColor(Qt::red).rgb());

  // Picking the first take re-applies it; the strip returns and asks only
  // for the failed one again.
  tile(0)->click();
  QCoreApplication::processEvents();
  EXPECT_TRUE(tile(0)->isCurrent());
  // Two earlier requests and one new one. The second take's thumbnail is kept, so the request at
  // index 2 must carry the first take's recipe.
  ASSERT_EQ(thumbnails().size(), 3);
  EXPECT_EQ(engine->renders[thumbnails()[2]].request.recipe, agent->takes()[0].recipe);
}

TEST_F(AICardTest, UndoAndSavePreset) {
  makeCard();
  // Longer than the suggested name may be: the dialog is offered the first 40 characters, cut in
  // the middle of a word, while the saved preset keeps all 55 as its source prompt.
  const QString prompt = QStringLiteral("make it look like a faded summer afternoon on the coast");
  ASSERT_EQ(prompt.size(), 55);
  agent->generate(prompt, session);
  ASSERT_TRUE(settle());
  QCoreApplication::processEvents();

  typedName = QStringLiteral("Coast");
  part<QAbstractButton>(QStringLiteral("aiCard.savePreset"))->click();
  EXPECT_EQ(offered, QStringList{"make it look like a faded summer afterno"});
  ASSERT_EQ(presets.assets().size(), 1);
  const PresetAsset &saved = presets.assets()[0];
  EXPECT_EQ(saved.name, QStringLiteral("Coast"));
  EXPECT_EQ(saved.provenance, PresetProvenance::Ai);
  EXPECT_EQ(saved.global, session.doc().recipe);
  EXPECT_EQ(saved.sourcePrompt, prompt);
  ASSERT_EQ(statuses.size(), 1);
  EXPECT_EQ(statuses[0].first, QStringLiteral("Saved preset \u201CCoast\u201D to My Presets"));
  EXPECT_EQ(statuses[0].second, kit::ToastKind::Success);

  // The second save is cancelled in the dialog, so neither the number of presets nor that of
  // status messages may change.
  typedName.reset();
  part<QAbstractButton>(QStringLiteral("aiCard.savePreset"))->click();
  EXPECT_EQ(presets.assets().size(), 1) << "cancelled: nothing saved";
  EXPECT_EQ(statuses.size(), 1);

  auto *undo = part<QAbstractButton>(QStringLiteral("aiCard.undo"));
  ASSERT_TRUE(session.canUndo());
  EXPECT_TRUE(undo->isEnabled());
  // Undo must take back one history step, not more, and leave the agent idle, so that no review
  // remains for a look that is no longer applied.
  const qsizetype position = session.historyIndex();
  undo->click();
  EXPECT_EQ(session.historyIndex(), position - 1);
  EXPECT_EQ(agent->status(), AIRunStatus::idle());
}

TEST_F(AICardTest, FloatingCardsStayNarrowEmbeddedOnesSpanTheWidth) {
  AICard &floating = makeCard(false);
  const QMargins room = floating.shadowMargins();
  EXPECT_GT(room.bottom(), room.top()) << "room for the float shadow, cast downwards";
  // The widget is wider than the panel it draws: the shadow's margins are added outside the
  // maximum width. Tests that check placement therefore take the margins off first.
  EXPECT_EQ(floating.maximumWidth(), AICard::maxFloatingWidth + room.left() + room.right());
  EXPECT_EQ(floating.panelRect(), floating.rect().marginsRemoved(room));
  // Destroys the floating card, so its checks have to come before this line.
  AICard &embedded = makeCard(true);
  EXPECT_GT(embedded.maximumWidth(), 1000);
  EXPECT_EQ(embedded.shadowMargins(), QMargins());
  EXPECT_EQ(embedded.panelRect(), embedded.rect());

  AICardLayer layer(*agent, session, AICardLibrary{&presets, engine.get(), {}, {}, {}}, settings);
  layer.resize(1200, 800);
  layer.show();
  EXPECT_FALSE(layer.card().isVisible());
  finish("warmer");
  EXPECT_TRUE(layer.card().isVisible());
  // While the entrance runs, the card is not yet in its place. The effect is taken off at the end,
  // so its absence is the sign that the geometry can be measured.
  ASSERT_TRUE(QTest::qWaitFor([&] { return layer.card().graphicsEffect() == nullptr; }, 30000)) << "came in";
  const QRect placed = layer.card().geometry().marginsRemoved(layer.card().shadowMargins());
  EXPECT_EQ(placed.width(), AICard::maxFloatingWidth);
  EXPECT_GT(placed.height(), 120) << "the review's rows count in the card's height";
  // QRect::right() and bottom() name the last pixel inside, hence the extra 1. The inset is
  // measured from the panel, not from the shadow around it.
  EXPECT_EQ(placed.right(), 1200 - AICardLayer::inset - 1);
  EXPECT_EQ(placed.bottom(), 800 - AICardLayer::inset - 1);
  install(photo(QStringLiteral("b")));
  EXPECT_FALSE(layer.card().isVisible()) << "a review of another photo is not shown";
}

// Whatever makes the card go, a picture of it as it was leaves through the
// bottom edge while fading, and takes no clicks; under Reduce Motion it is
// simply gone.
TEST_F(AICardTest, TheCardLeavesByTheBottomEdgeUnlessMotionIsReduced) {
  shell::AppDefaults &store = shell::AppDefaults::store();
  AICardLayer &layer = showLayer();
  QWidget &canvas = *layerCanvas;
  // Searches anew on every call, since an afterimage is made when the card leaves and is gone
  // after its fade.
  const auto afterimage = [&] { return canvas.findChild<QWidget *>(QStringLiteral("vornel.kit.afterimage")); };
  struct Case {
    const char *name;
    std::function<void()> leave;
  };
  const Case cases[] = {
      {"dismissed", [&] { agent->dismiss(); }},
      {"undone", [&] { layer.card().findChild<QAbstractButton *>(QStringLiteral("aiCard.undo"))->click(); }},
      {"another photo opened", [&] { install(photo(QStringLiteral("b"))); }},
  };
  for (const bool reduced : {false, true}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + (reduced ? ", reduced" : ""));
      store.setValue(shell::AppStorageKeys::reduceMotion, true);  // the card comes in at once
      // Puts the first photo back, because the last case of each round leaves another one open.
      install(photo(QStringLiteral("a")));
      finish("warmer");
      ASSERT_TRUE(layer.card().isVisible());
      ASSERT_FALSE(afterimage());
      // Read before the card leaves, for comparison with the afterimage. Reduce Motion gets the
      // case's own value just afterwards, in time for the exit.
      const QRect card = layer.card().geometry();
      store.setValue(shell::AppStorageKeys::reduceMotion, reduced);
      c.leave();
      EXPECT_FALSE(layer.card().isVisible());
      if (reduced) {
        EXPECT_FALSE(afterimage());
        continue;
      }
      ASSERT_TRUE(afterimage());
      // The afterimage starts at the card's corner and reaches down to the canvas's edge, which
      // gives the picture room to slide out: a card with its top at 500 would have one 300 high.
      EXPECT_EQ(afterimage()->geometry(), QRect(card.topLeft(), QSize(card.width(), 800 - card.top())));
      EXPECT_TRUE(afterimage()->testAttribute(Qt::WA_TransparentForMouseEvents));
      const QImage picture = afterimage()->grab(QRect(QPoint(0, 0), card.size())).toImage();
      // The point is in the card's coordinates and fits the picture as well, since the two share
      // their top left corner.
      const QPoint middle = layer.card().panelRect().center();
      // The card's own translucent material; grab() would lay the card on
      // the window's background, an opaque box as wide as its shadow.
      EXPECT_GT(picture.pixelColor(middle).alpha(), 128) << "the card as it was, not nothing";
      EXPECT_LT(picture.pixelColor(middle).alpha(), 255) << "its material, not the window's background";
      EXPECT_LT(picture.pixelColor(0, 0).alpha(), 64) << "no box around the card";
      // The next case requires that no afterimage is left, so this one has to finish first.
      EXPECT_TRUE(QTest::qWaitFor([&] { return !afterimage(); }, 30000));
    }
  }
  store.setValue(shell::AppStorageKeys::reduceMotion, false);
}

// The card comes in from the bottom edge, fading, and ends in its place
// with no effect left on it, also when its content changes on the way.
TEST_F(AICardTest, TheCardComesInFromTheBottomEdge) {
  shell::AppDefaults::store().setValue(shell::AppStorageKeys::reduceMotion, false);
  AICardLayer &layer = showLayer();
  // A late answer keeps the run going while the entrance starts; the review then arrives on a card
  // that is already moving.
  server.answer(test::path, {200, test::answered, std::chrono::milliseconds(300)});
  agent->generate(QStringLiteral("warmer"), session);
  ASSERT_TRUE(layer.card().isVisible());
  EXPECT_GT(layer.card().y(), 800 - 2 * AICardLayer::inset) << "starts at the bottom edge";
  EXPECT_NE(layer.card().graphicsEffect(), nullptr) << "fading in";
  ASSERT_TRUE(settle());  // the review replaces the progress midway
  QCoreApplication::processEvents();
  EXPECT_TRUE(QTest::qWaitFor([&] { return layer.card().graphicsEffect() == nullptr; }, 30000));
  const QRect panel = layer.card().geometry().marginsRemoved(layer.card().shadowMargins());
  EXPECT_EQ(panel.bottom(), 800 - AICardLayer::inset - 1);
}

// Whatever changes under a card on its way in (its content and height, the
// canvas's size), the entrance goes on, fading, and ends where the card
// belongs then.
TEST_F(AICardTest, TheEntranceGoesOnWhenThePlaceChangesOnTheWay) {
  shell::AppDefaults::store().setValue(shell::AppStorageKeys::reduceMotion, false);
  AICardLayer &layer = showLayer();
  QWidget &canvas = *layerCanvas;
  // The canvas size is the one that holds after the change; the final position is worked out from
  // it.
  struct Case {
    const char *name;
    std::function<void()> change;
    QSize canvas;
  };
  const Case cases[] = {
      {"another prompt, two lines long",
       [&] {
         agent->generate(QStringLiteral("a warm faded summer afternoon on the coast, soft light and gentle "
                                        "shadows, with a little more haze over the distant hills"),
                         session);
       },
       QSize(1200, 800)},
      {"canvas resized",
       [&] {
         canvas.resize(1000, 700);
         // The canvas has no layout for the layer, so the test passes the new size on itself.
         layer.setGeometry(canvas.rect());
       },
       QSize(1000, 700)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes the resize of the case before, so that both start from the same place.
    canvas.resize(1200, 800);
    layer.setGeometry(canvas.rect());
    server.answer(test::path, {200, test::answered, std::chrono::milliseconds(300)});
    agent->generate(QStringLiteral("warmer"), session);
    ASSERT_NE(layer.card().graphicsEffect(), nullptr);
    const int heightBefore = layer.card().height();
    c.change();
    EXPECT_NE(layer.card().graphicsEffect(), nullptr) << "still fading in";
    const QRect onTheWay = layer.card().geometry();
    // Heights are compared where the canvas keeps its size, that is, in the case where the prompt
    // grows.
    if (c.canvas == QSize(1200, 800)) {
      EXPECT_GT(onTheWay.height(), heightBefore) << "the longer prompt's height";
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return layer.card().graphicsEffect() == nullptr; }, 30000));
    const QRect panel = layer.card().geometry().marginsRemoved(layer.card().shadowMargins());
    EXPECT_EQ(panel.right(), c.canvas.width() - AICardLayer::inset - 1);
    EXPECT_EQ(panel.bottom(), c.canvas.height() - AICardLayer::inset - 1);
    // The position noted right after the change must lie below the final one. A card that had
    // jumped to its place would have the same y and fail here.
    EXPECT_GT(onTheWay.y(), layer.card().y()) << "was still on its way up";
    EXPECT_EQ(layer.mask(), QRegion(layer.card().geometry())) << "only the card takes clicks once in place";
    agent->cancel();
    QCoreApplication::processEvents();
  }
}

// A card that goes while coming in leaves from where it got to; its entrance
// ends there and then, so a card shown again comes in afresh.
TEST_F(AICardTest, ACardLeavingOnItsWayInStopsComingIn) {
  shell::AppDefaults::store().setValue(shell::AppStorageKeys::reduceMotion, false);
  AICardLayer &layer = showLayer();
  server.answer(test::path, {200, test::answered, std::chrono::milliseconds(300)});
  agent->generate(QStringLiteral("warmer"), session);
  // Without an entrance under way the checks after cancel() would prove nothing, so the test stops
  // here if there is none.
  ASSERT_NE(layer.card().graphicsEffect(), nullptr);
  agent->cancel();
  EXPECT_FALSE(layer.card().isVisible());
  EXPECT_EQ(layer.card().graphicsEffect(), nullptr) << "the entrance ended with the card";
  EXPECT_NE(layerCanvas->findChild<QWidget *>(QStringLiteral("vornel.kit.afterimage")), nullptr);

  // Starts a second run straight away, with no wait for the afterimage to fade, so the new
  // entrance must not depend on the old exit being over.
  agent->generate(QStringLiteral("cooler"), session);
  EXPECT_GT(layer.card().y(), 800 - 2 * AICardLayer::inset) << "comes in again from the bottom edge";
  EXPECT_TRUE(QTest::qWaitFor([&] { return layer.card().graphicsEffect() == nullptr; }, 30000));
  const QRect panel = layer.card().geometry().marginsRemoved(layer.card().shadowMargins());
  EXPECT_EQ(panel.bottom(), 800 - AICardLayer::inset - 1);
  agent->cancel();
}

}  // namespace
}  // namespace vornel::presets
