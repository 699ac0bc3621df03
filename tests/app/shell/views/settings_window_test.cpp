/*
 * Drives the settings window and its account tab as a user would and checks two results: what the
 * widgets show and what is written to the stored defaults. The fixture gives each test its own
 * local HTTP server, in-memory keychain and defaults file. Clients and windows hold on to these,
 * so several windows in one test share one store and must agree. Widgets are looked up by object
 * name. State such as a session or a stored value is put in place first, then the client is made,
 * then the window that borrows it.
 */
#include <gtest/gtest.h>

#include "../../account/memory_keychain_backend.h"
#include "local_http_server.h"
#include "account/auth_client.h"
#include "account/auth_session.h"
#include "basics/app_defaults.h"
#include "basics/proof_mode_library.h"
#include "shell/views/account_settings_tab.h"
#include "shell/views/settings_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

namespace vornel::shell {
namespace {

// A library that keeps its proof mode where the real store does.
class FakeLibrary : public QObject, public ProofModeLibrary {
 public:
  explicit FakeLibrary(AppDefaults &defaults) : defaults_(defaults) {}
  // Being a QObject itself gives a window something whose destruction it can notice, which the
  // test that destroys the library under an open window relies on.
  QObject *libraryObject() override { return this; }
  bridge::ProofMode proofMode() const override {
    return bridge::ProofMode::fromStorageValue(defaults_.text(AppStorageKeys::proofMode));
  }
  void setProofMode(const bridge::ProofMode &mode) override {
    defaults_.setValue(AppStorageKeys::proofMode, mode.storageValue());
  }

 private:
  AppDefaults &defaults_;
};

class SettingsWindowTest : public ::testing::Test {
 protected:
  // Clients made in one test share the fixture's keychain and defaults, and their configured base
  // address is the local server, so requests stay on this machine. A signed-in client needs
  // storeSession to be called first.
  std::unique_ptr<account::AuthClient> makeClient() {
    account::AuthClient::Options options;
    const account::AuthConfig config{QUrl(QString::fromStdString(server_.base())), QStringLiteral("anon")};
    return std::make_unique<account::AuthClient>(keychain_, defaults_, config, options);
  }
  // Writes the session through the same Keychain wrapper and JSON form that the client is expected
  // to read. The first timestamp lies an hour ahead of now, and the provider is the one part that
  // tests vary.
  void storeSession(const std::optional<QString> &provider) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const account::AuthSession session{QStringLiteral("at"),
                                       QStringLiteral("rt"),
                                       now.addSecs(3600),
                                       QStringLiteral("u"),
                                       QStringLiteral("a@b.c"),
                                       provider,
                                       now};
    account::Keychain(keychain_).set(session.toJson(), QStringLiteral("session"));
  }
  // Records the missing name as a test failure and then returns null. EXPECT is used because the
  // ASSERT macros need a function that returns void.
  template <typename T>
  static T *find(QWidget &window, const char *name) {
    T *child = window.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
  }
  static QString text(QWidget &window, const char *name) { return find<QLabel>(window, name)->text(); }
  // Whether the row is shown, on whichever tab it is.
  static bool shown(QWidget &window, const char *name) { return !find<QWidget>(window, name)->isHidden(); }

  vornel::test::LocalHttpServer server_;
  account::MemoryKeychainBackend keychain_;
  // Declared before the defaults because their file path comes from it. Members are destroyed in
  // reverse order, so the directory is removed after the defaults are gone.
  QTemporaryDir dir_;
  AppDefaults defaults_{dir_.filePath(QStringLiteral("settings.json"))};
};

TEST_F(SettingsWindowTest, ShowsTheDefaultsWithNothingStored) {
  auto client = makeClient();
  SettingsWindow window(*client, defaults_, nullptr);
  EXPECT_EQ(window.count(), 4);
  EXPECT_EQ(find<QComboBox>(window, "settings.general.canvasSurround")->currentText(), "Dim Grey (default)");
  EXPECT_TRUE(find<QCheckBox>(window, "settings.general.showEXIF")->isChecked());
  EXPECT_FALSE(find<QCheckBox>(window, "settings.general.showSharpness")->isChecked());
  EXPECT_EQ(text(window, "settings.general.thumbnailSizeReadout"), "160 px");
  EXPECT_EQ(find<QComboBox>(window, "settings.export.format")->currentText(), "JPEG");
  EXPECT_EQ(find<QSlider>(window, "settings.export.quality")->value(), 92);
  EXPECT_TRUE(find<QWidget>(window, "settings.export.qualityColumn")->isEnabled());
  // The window is not shown in this test, so isVisible() would be false for every row. The
  // helper's isHidden() reads the widget's own flag and gives an answer without showing anything.
  EXPECT_FALSE(shown(window, "settings.export.qualityHint"));
  EXPECT_EQ(find<QComboBox>(window, "settings.export.longEdge")->currentText(), "Full resolution");
}

// The window opens at a size that shows each tab whole: no tab scrolls, all
// share one size, at least 480 × 360.
TEST_F(SettingsWindowTest, EveryTabShowsWhole) {
  auto client = makeClient();
  SettingsWindow window(*client, defaults_, nullptr);
  window.show();
  // Sizes and scroll ranges are final only once the window has been laid out on screen, so
  // measuring waits for that.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
  const QSize page = window.widget(0)->size();
  EXPECT_GE(page.width(), 480);
  EXPECT_GE(page.height(), 360);
  for (int tab = 0; tab < window.count(); ++tab) {
    SCOPED_TRACE(window.tabText(tab).toStdString());
    window.setCurrentIndex(tab);
    // Switching tabs posts layout work; it has to run before the page is measured.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.widget(tab)->size(), page);
    const auto *scroll = window.widget(tab)->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    // A vertical scroll range of 0 means the content fits the viewport exactly or with room to
    // spare.
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
  }
}

TEST_F(SettingsWindowTest, ControlsWriteAtOnceAndFollowOtherWindows) {
  auto client = makeClient();
  SettingsWindow first(*client, defaults_, nullptr);
  SettingsWindow second(*client, defaults_, nullptr);
  // The spy starts once both windows exist, so its first entry comes from the choice made below
  // and not from building them.
  QSignalSpy changes(&defaults_, &AppDefaults::changed);

  QComboBox *surround = find<QComboBox>(first, "settings.general.canvasSurround");
  surround->setCurrentIndex(0);
  // Changing the index in code does not emit activated, which Qt reserves for a choice by the
  // user. Emitting it by hand completes the imitation of a real pick.
  emit surround->activated(0);
  EXPECT_EQ(defaults_.text(AppStorageKeys::canvasSurround), "nearBlack");
  EXPECT_EQ(changes.first().first().toString(), AppStorageKeys::canvasSurround);
  EXPECT_EQ(find<QComboBox>(second, "settings.general.canvasSurround")->currentText(), "Near Black");

  QSlider *size = find<QSlider>(first, "settings.general.thumbnailSize");
  // A slider emits valueChanged for changes made in code too, so no extra emit is needed here. The
  // two ends of its range are 260 and 100.
  size->setValue(size->maximum());
  EXPECT_EQ(defaults_.number(AppStorageKeys::defaultThumbnailSize), 260);
  EXPECT_EQ(text(second, "settings.general.thumbnailSizeReadout"), "260 px");
  size->setValue(size->minimum());
  EXPECT_EQ(defaults_.number(AppStorageKeys::defaultThumbnailSize), 100);

  find<QCheckBox>(first, "settings.general.reduceTransparency")->click();
  EXPECT_TRUE(defaults_.truth(AppStorageKeys::reduceTransparency));
  EXPECT_TRUE(find<QCheckBox>(second, "settings.general.reduceTransparency")->isChecked());
}

TEST_F(SettingsWindowTest, QualityAppliesToJpegOnly) {
  auto client = makeClient();
  SettingsWindow window(*client, defaults_, nullptr);
  QComboBox *format = find<QComboBox>(window, "settings.export.format");
  QWidget *column = find<QWidget>(window, "settings.export.qualityColumn");
  // Looks the effect up on each call, so it still reads the right one if a step replaces it.
  const auto opacity = [&] { return qobject_cast<QGraphicsOpacityEffect *>(column->graphicsEffect())->opacity(); };

  const struct {
    int index;
    QString stored;
    bool enabled;
    std::optional<QString> hint;
  } steps[] = {
      {1, "png", false, QStringLiteral("Quality applies to JPEG only; PNG is lossless.")},
      {2, "tiff", false, QStringLiteral("Quality applies to JPEG only; TIFF is lossless.")},
      {0, "jpeg", true, std::nullopt},
  };
  for (const auto &step : steps) {
    format->setCurrentIndex(step.index);
    emit format->activated(step.index);
    EXPECT_EQ(defaults_.text(AppStorageKeys::defaultExportFormat), step.stored);
    EXPECT_EQ(column->isEnabled(), step.enabled);
    EXPECT_DOUBLE_EQ(opacity(), step.enabled ? 1.0 : 0.5);
    EXPECT_EQ(shown(window, "settings.export.qualityHint"), step.hint.has_value());
    if (step.hint) {
      EXPECT_EQ(text(window, "settings.export.qualityHint"), *step.hint);
    }
    // Disabling and enabling the column must not write a quality; the key stays absent through all
    // the steps.
    EXPECT_FALSE(defaults_.contains(AppStorageKeys::defaultExportQuality));
  }
}

TEST_F(SettingsWindowTest, LongEdgeOutsideTheChoicesSelectsNone) {
  defaults_.setValue(AppStorageKeys::defaultExportLongEdge, 3000);
  auto client = makeClient();
  SettingsWindow window(*client, defaults_, nullptr);
  QComboBox *longEdge = find<QComboBox>(window, "settings.export.longEdge");
  // The stored 3000 is not rounded to a neighbouring choice: the box shows no selection until the
  // user picks one.
  EXPECT_EQ(longEdge->currentIndex(), -1);
  longEdge->setCurrentIndex(2);
  emit longEdge->activated(2);
  EXPECT_EQ(defaults_.integer(AppStorageKeys::defaultExportLongEdge), 2560);
}

TEST_F(SettingsWindowTest, DisplayMatchingSwitchesTheLibrarysProofMode) {
  defaults_.setValue(AppStorageKeys::proofMode, QStringLiteral("target:adobeRgb"));
  FakeLibrary library(defaults_);
  auto client = makeClient();
  SettingsWindow window(*client, defaults_, &library);
  QCheckBox *toggle = find<QCheckBox>(window, "settings.color.matchDisplay");
  EXPECT_TRUE(toggle->isEnabled());
  // A proof mode is already on, but it targets a particular colour space; the box is ticked for
  // display matching alone.
  EXPECT_FALSE(toggle->isChecked());
  toggle->click();
  EXPECT_EQ(defaults_.text(AppStorageKeys::proofMode), "matchDisplay");
  toggle->click();
  // Unticking stores "off". The earlier "target:adobeRgb" is not brought back.
  EXPECT_EQ(defaults_.text(AppStorageKeys::proofMode), "off");
  // A change made elsewhere (the View menu) shows at once.
  library.setProofMode(bridge::ProofMode::matchDisplay());
  EXPECT_TRUE(toggle->isChecked());
  // Focus moving into the window leaves its library as it was.
  window.show();
  window.activateWindow();
  QApplication::processEvents();
  EXPECT_TRUE(toggle->isEnabled());
}

TEST_F(SettingsWindowTest, WithoutALibraryDisplayMatchingIsOffAndDisabled) {
  defaults_.setValue(AppStorageKeys::proofMode, QStringLiteral("matchDisplay"));
  auto client = makeClient();
  SettingsWindow window(*client, defaults_, nullptr);
  QCheckBox *toggle = find<QCheckBox>(window, "settings.color.matchDisplay");
  EXPECT_FALSE(toggle->isEnabled());
  // The stored mode is "matchDisplay", yet the box stays clear, because without a library there is
  // nothing for the mode to apply to.
  EXPECT_FALSE(toggle->isChecked());

  auto library = std::make_unique<FakeLibrary>(defaults_);
  SettingsWindow withLibrary(*client, defaults_, library.get());
  QCheckBox *bound = find<QCheckBox>(withLibrary, "settings.color.matchDisplay");
  EXPECT_TRUE(bound->isChecked());
  // Destroys the library while the window is open. The box must clear and disable itself without a
  // rebuild.
  library.reset();
  EXPECT_FALSE(bound->isEnabled());
  EXPECT_FALSE(bound->isChecked());
  bound->click();
  // Clicking a disabled box does nothing, and clearing it must not have written "off", so the
  // stored mode survives the library.
  EXPECT_EQ(defaults_.text(AppStorageKeys::proofMode), "matchDisplay");
}

TEST_F(SettingsWindowTest, AllowanceReadsTheReportedCounts) {
  auto client = makeClient();
  SettingsWindow window(*client, defaults_, nullptr);
  const struct {
    std::optional<int> remaining, limit;
    bool notSetUp;
    QString text;
  } cases[] = {
      {std::nullopt, std::nullopt, false, "Available"},
      {4, 10, false, "4 of 10 left this month"},
      {4, std::nullopt, false, "4 of 5 left this month"},
      {0, std::nullopt, false, "0 of 5 left this month"},
      {std::nullopt, std::nullopt, true, "Not set up on this computer"},
  };
  for (const auto &c : cases) {
    // One window serves all the rows, so values left by the previous row are removed first.
    // Otherwise the limit of 10 from the second row would turn the third into "4 of 10".
    defaults_.remove(AppStorageKeys::aiRemaining);
    defaults_.remove(AppStorageKeys::aiLimit);
    if (c.remaining) defaults_.setValue(AppStorageKeys::aiRemaining, *c.remaining);
    if (c.limit) defaults_.setValue(AppStorageKeys::aiLimit, *c.limit);
    if (c.notSetUp) {
      defaults_.setValue(AppStorageKeys::aiNotSetUp, true);
    } else {
      defaults_.remove(AppStorageKeys::aiNotSetUp);
    }
    EXPECT_EQ(text(window, "settings.account.allowance"), c.text);
  }
}

TEST_F(SettingsWindowTest, SigningOutForgetsTheAccountShown) {
  storeSession(QStringLiteral("azure"));
  defaults_.setValue(AppStorageKeys::aiRemaining, 3);
  auto client = makeClient();
  SettingsWindow window(*client, defaults_, nullptr);
  EXPECT_EQ(text(window, "settings.account.email"), "a@b.c");
  EXPECT_TRUE(shown(window, "settings.account.provider"));
  EXPECT_EQ(text(window, "settings.account.provider"), "Microsoft");
  find<QPushButton>(window, "settings.account.signOut")->click();
  EXPECT_EQ(text(window, "settings.account.email"), "your account");
  EXPECT_FALSE(shown(window, "settings.account.provider"));
  // The 3 stored at the start would read "3 of 5 left this month"; signing out must drop it so
  // that the next account does not inherit it.
  EXPECT_EQ(text(window, "settings.account.allowance"), "Available");

  // A provider with no display name hides the row instead of showing the raw identifier.
  storeSession(QStringLiteral("github"));
  auto unknownProvider = makeClient();
  SettingsWindow other(*unknownProvider, defaults_, nullptr);
  EXPECT_FALSE(shown(other, "settings.account.provider"));
}

TEST_F(SettingsWindowTest, DeletionShowsTheServicesRefusalInRed) {
  qputenv("VORNEL_ACCOUNT_BASE", QByteArray::fromStdString(server_.base() + "/api/account"));
  const struct {
    bool signedIn;
    vornel::test::LocalHttpServer::Reply reply;
    QString text;
  } cases[] = {
      {true, {500, ""}, "Could not delete your account: HTTP 500"},
      {true, {400, R"({"message":"x"})"}, "Could not delete your account: x"},
      {false, {204, ""}, "Unexpected response from the sign-in server."},
  };
  for (const auto &c : cases) {
    keychain_.items.clear();
    if (c.signedIn) storeSession(QStringLiteral("google"));
    server_.answer("/api/account", c.reply);
    auto client = makeClient();
    // The tab is used without its window and performDelete is called directly, which skips the
    // confirmation dialog.
    AccountSettingsTab tab(*client, defaults_);
    QPushButton *remove = find<QPushButton>(tab, "settings.account.delete");
    tab.performDelete();
    // Without a session the deletion fails before anything is sent.
    EXPECT_EQ(remove->isEnabled(), !c.signedIn);
    // With a session, the first attempt is still running, so this second call must be ignored.
    // Without one, the first attempt has already ended and this one fails the same way.
    tab.performDelete();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tab.isDeleting(); }, 30000));
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_TRUE(shown(tab, "settings.account.deleteError"));
    EXPECT_EQ(text(tab, "settings.account.deleteError"), c.text);
    // A refused deletion must leave the user signed in.
    EXPECT_EQ(client->isSignedIn(), c.signedIn);
  }
  // Both attempts of each signed-in case sent one request between them.
  EXPECT_EQ(server_.requests().size(), 2u);
  qunsetenv("VORNEL_ACCOUNT_BASE");
}

TEST_F(SettingsWindowTest, CancellingTheConfirmationChangesNothing) {
  storeSession(QStringLiteral("google"));
  auto client = makeClient();
  SettingsWindow window(*client, defaults_, nullptr);
  window.show();
  find<QPushButton>(window, "settings.account.delete")->click();
  // The click returns while the confirmation is still open, so the box can be found as a child of
  // the window and driven from here.
  auto *box = window.findChild<QMessageBox *>(QStringLiteral("settings.account.deleteConfirmation"));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "Delete your account?");
  // Wide enough that a window manager shows the question whole on its
  // title bar, beside the frame's buttons.
  QTRY_VERIFY(box->isVisible());
  EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(box->windowTitle()) + 200);
  QStringList buttons;
  for (QAbstractButton *button : box->buttons()) buttons.append(button->text());
  EXPECT_TRUE(buttons.contains("Delete Account"));
  EXPECT_EQ(box->buttonRole(box->escapeButton()), QMessageBox::RejectRole);
  EXPECT_EQ(box->escapeButton()->text(), "Cancel");
  QTest::keyClick(box, Qt::Key_Escape);
  // Lets any work queued by closing the box run, so that a deletion started by mistake would show
  // up in the checks below.
  QApplication::processEvents();
  EXPECT_TRUE(client->isSignedIn());
  EXPECT_TRUE(server_.requests().empty());
  EXPECT_TRUE(find<QPushButton>(window, "settings.account.delete")->isEnabled());
}

TEST_F(SettingsWindowTest, ReturnClosesThePrivacyPolicy) {
  auto client = makeClient();
  SettingsWindow window(*client, defaults_, nullptr);
  window.show();
  find<QPushButton>(window, "settings.account.privacyPolicy")->click();
  // The dialog may delete itself on closing. QPointer turns null when that happens, so the final
  // wait can accept either a deleted or a hidden sheet.
  QPointer<QDialog> sheet = window.findChild<QDialog *>(QStringLiteral("settings.privacyPolicy"));
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->size(), QSize(620, 620));
  EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
  EXPECT_EQ(text(*sheet, "settings.privacyPolicy.date"), "Last updated: July 18, 2026");
  // The key press is sent once the sheet is on screen, so that it reaches a dialog ready to handle
  // it.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet, 30000));
  QTest::keyClick(sheet, Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.isNull() || !sheet->isVisible(); }, 30000));
}

}  // namespace
}  // namespace vornel::shell
