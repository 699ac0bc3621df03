#include <gtest/gtest.h>

#include "../../account/memory_keychain_backend.h"
#include "signed_in_app.h"
#include "library/store/library_store.h"
#include "session/edit_session.h"
#include "basics/app_defaults.h"
#include "shell/views/main_window.h"
#include "shell/views/vornel_app.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace vornel::shell {
namespace {

// The real application, signed in (offline grace), over a folder of two
// photos, the first open in Develop.
class EveryWindowKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::prepareSignedInApp(keyring_);
    AppDefaults::setStore(std::make_unique<AppDefaults>(dir_.filePath(QStringLiteral("settings.json"))));
    AppDefaults::store().setValue(AppStorageKeys::reduceMotion, true);
    for (const char *name : {"a.jpg", "b.jpg"}) {
      QImage image(64, 48, QImage::Format_RGB32);
      image.fill(Qt::darkCyan);
      ASSERT_TRUE(image.save(photos_.filePath(QString::fromLatin1(name))));
    }
    app_ = std::make_unique<VornelApp>(AppDefaults::store(), keyring_);
    app_->launch({photos_.path()});
    window_ = app_->mainWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->workspace()->isVisible(); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return library().navigationPhotos().size() == 2; }, 30000));
    const library::LibraryPhoto photo = library().navigationPhotos().front();
    library().open(photo);
    ASSERT_TRUE(QTest::qWaitFor([&] { return library().session().photoPath() == photo.id; }, 30000));
    activate(window_);
  }
  void TearDown() override {
    app_.reset();
    test::closeSignedInApp();
  }

  static void activate(QWidget *window) {
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, 30000));
  }
  library::LibraryStore &library() { return app_->library(); }
  QAction *action(const QString &name) const { return window_->menuBar()->findChild<QAction *>(name); }

  QTemporaryDir dir_;
  QTemporaryDir photos_;
  account::MemoryKeychainBackend keyring_;
  std::unique_ptr<VornelApp> app_;
  MainWindow *window_ = nullptr;
};

// The windows with a Close or Done close on Escape wherever their focus is,
// nowhere too (nothing in Keyboard Shortcuts takes it); the main window and
// the second display stay.
TEST_F(EveryWindowKeysTest, EscapeClosesTheWindowsThatAreDoneWith) {
  const struct {
    const char *id;
    bool closes;
  } cases[] = {{"about", true}, {"shortcuts", true}, {"settings", true}, {"second-display", false}, {"main", false}};
  for (const auto &c : cases) {
    for (const bool focusNowhere : {false, true}) {
      SCOPED_TRACE(std::string(c.id) + (focusNowhere ? ", focus nowhere" : ", focus in the window"));
      const QString id = QString::fromLatin1(c.id);
      QPointer<QWidget> window = app_->windows().open(id);
      ASSERT_NE(window, nullptr);
      activate(window);
      if (QWidget *focus = QApplication::focusWidget(); focus && focusNowhere) focus->clearFocus();
      ASSERT_EQ(QApplication::focusWidget() == nullptr, focusNowhere);
      QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
      if (c.closes) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window; }, 30000));
      } else {
        QTest::qWait(50);
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->isVisible());
      }
    }
  }
}

// Where the quit keys are pressed and how the quit question is answered.
struct QuitCase {
  const char *name;
  // Opens the place, inside the application's loop: a window, or a question
  // or chooser that runs a loop of its own.
  std::function<void()> open;
  // The window to press the keys in, once the place is up.
  std::function<QWidget *()> place;
  TerminateReply answer;
};

// The quit keys quit from every window, question and chooser, once the quit
// question is answered, and the question asks once however often they are
// pressed; answered "stay", the program goes on where it was.
TEST_F(EveryWindowKeysTest, TheQuitKeysQuitFromEveryWindowAndQuestion) {
  const auto openWindow = [this](const char *id) {
    return [this, id] { app_->windows().open(QString::fromLatin1(id)); };
  };
  const auto activeWindow = [this](const char *id) {
    return [this, id]() -> QWidget * {
      QWidget *window = app_->windows().window(QString::fromLatin1(id));
      return window && window->isActiveWindow() ? window : nullptr;
    };
  };
  const auto command = [this](const char *name) {
    return [this, name] { action(QString::fromLatin1(name))->trigger(); };
  };
  const auto question = [] { return QApplication::activeModalWidget(); };
  const QuitCase cases[] = {
      {"Settings, the quit question answered to stay", openWindow("settings"), activeWindow("settings"),
       TerminateReply::Cancel},
      {"the main window", [] {}, activeWindow("main"), TerminateReply::Now},
      {"Settings", openWindow("settings"), activeWindow("settings"), TerminateReply::Now},
      {"Keyboard Shortcuts", openWindow("shortcuts"), activeWindow("shortcuts"), TerminateReply::Now},
      {"About", openWindow("about"), activeWindow("about"), TerminateReply::Now},
      {"the Reset All Settings question", command("menu.develop.resetAll"), question, TerminateReply::Now},
      {"the folder chooser", command("menu.file.addFolder"), question, TerminateReply::Now},
  };
  for (const QuitCase &c : cases) {
    SCOPED_TRACE(c.name);
    if (!app_) SetUp();
    int asked = 0;
    QPointer<QWidget> target;
    app_->delegate().setConfirmTerminate([&] {
      // Pressed again while the quit asks: asked already.
      if (++asked == 1 && target) QTest::keyClick(target->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
      return c.answer;
    });
    QTimer::singleShot(0, app_.get(), c.open);
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
      target = c.place();
      if (!target) return;
      press.stop();
      QTest::keyClick(target->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
      if (c.answer == TerminateReply::Cancel) QCoreApplication::exit(2);
    });
    press.start(20);
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    giveUp.start(60000);
    const int status = QApplication::exec();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(status, c.answer == TerminateReply::Now ? 0 : 2);
    const QPointer<QWidget> main = window_;
    EXPECT_EQ(main && main->isVisible(), c.answer == TerminateReply::Cancel);
    if (c.answer == TerminateReply::Cancel) EXPECT_TRUE(target && target->isVisible());
    TearDown();
  }
}

}  // namespace
}  // namespace vornel::shell
