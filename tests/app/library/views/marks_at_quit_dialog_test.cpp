#include "library/views/marks_at_quit_dialog.h"

#include "library/store/cull_writer.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMutex>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

// The application object comes from the folder's global test environment.

namespace vornel::library {
namespace {

using bridge::MarkWrite;
using bridge::MarkWriteFailure;

LibraryPhoto photoNamed(const QString &name) {
  LibraryPhoto photo = LibraryPhoto::ofFile(QStringLiteral("/photos/") + name);
  photo.filename = name;
  return photo;
}

QString labelText(const QDialog &dialog, const char *name) {
  const auto *label = dialog.findChild<QLabel *>(QString::fromLatin1(name));
  return label ? label->text() : QString();
}

QPushButton *button(const QDialog &dialog, const QString &text) {
  for (QPushButton *each : dialog.findChildren<QPushButton *>())
    if (each->text() == text) return each;
  return nullptr;
}

// Runs `act` once, when the window is up and `ready` holds; polled, for the
// quit waits in a loop of its own before it shows the window.
void whenShown(const std::function<bool(QDialog &)> &ready, const std::function<void(QDialog &)> &act) {
  auto *poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, ready, act] {
    for (QWidget *widget : QApplication::topLevelWidgets()) {
      auto *dialog = qobject_cast<QDialog *>(widget);
      if (!dialog || dialog->objectName() != QLatin1String("marksAtQuit") || !dialog->isVisible() || !ready(*dialog))
        continue;
      poll->stop();
      poll->deleteLater();
      act(*dialog);
      return;
    }
  });
  poll->start(10);
}

// Three photos marked together while the writes are held until released;
// chosen files refuse their marks.
class MarksAtQuitTest : public ::testing::Test {
 protected:
  void SetUp() override { markThree(); }
  void TearDown() override {
    held.release(1000);
    writer.waitForDone();
  }
  void markThree() {
    QList<CullWriter::Mark> marks;
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg"})
      marks.append({PhotoCullState(3, CullFlag::pick), photoNamed(QString::fromLatin1(name))});
    writer.enqueue(marks);
  }
  // The marks written since the last call, once every write has ended; the
  // writes are held again.
  QStringList written() {
    writer.waitForDone();
    QCoreApplication::processEvents();
    held.acquire();
    const QMutexLocker lock(&mutex);
    return std::exchange(writes, {});
  }

  QSemaphore held;
  QMutex mutex;
  QStringList writes;
  QStringList refusing;
  CullWriter writer{[this](const PhotoCullState &, const LibraryPhoto &photo) {
    held.acquire();
    held.release();
    const QMutexLocker lock(&mutex);
    writes.append(photo.filename);
    return refusing.contains(photo.filename) ? MarkWrite(MarkWriteFailure::noPermission) : MarkWrite();
  }};
};

TEST_F(MarksAtQuitTest, QuittingWaitsForTheMarksAndShowsHowManyAreLeft) {
  QString message;
  QString informative;
  whenShown([](QDialog &) { return true; },
            [&](QDialog &dialog) {
              message = labelText(dialog, "message");
              informative = labelText(dialog, "informative");
              held.release();
            });
  EXPECT_TRUE(finishMarksBeforeQuit(writer, nullptr));
  EXPECT_EQ(message, "Saving ratings and flags to 3 photos…");
  EXPECT_EQ(informative,
            "Vornel quits once they’re saved. If you quit now, the ratings and flags of 3 photos aren’t saved.");
  EXPECT_TRUE(writer.unwritten().isEmpty());
  EXPECT_EQ(written(), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
}

TEST_F(MarksAtQuitTest, TheUserMayQuitWithoutTheRestOrStay) {
  struct Case {
    const char *name;
    std::function<void(QDialog &)> answer;
    bool quits;
    QStringList written;
  };
  const Case cases[] = {
      {"Quit Now: the write under way ends, the rest are dropped",
       [](QDialog &dialog) { button(dialog, "Quit Now")->click(); },
       true,
       {"a.jpg"}},
      {"Don’t Quit: every mark is still written",
       [](QDialog &dialog) { button(dialog, "Don’t Quit")->click(); },
       false,
       {"a.jpg", "b.jpg", "c.jpg"}},
      {"Return stays",
       [](QDialog &dialog) { QTest::keyClick(&dialog, Qt::Key_Return); },
       false,
       {"a.jpg", "b.jpg", "c.jpg"}},
      {"Escape stays",
       [](QDialog &dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); },
       false,
       {"a.jpg", "b.jpg", "c.jpg"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (writer.unwritten().isEmpty()) markThree();
    whenShown([](QDialog &) { return true; }, c.answer);
    EXPECT_EQ(finishMarksBeforeQuit(writer, nullptr), c.quits);
    held.release();
    EXPECT_EQ(written(), c.written);
  }
}

TEST_F(MarksAtQuitTest, MarksAFileRefusedAreToldBeforeQuitting) {
  struct Case {
    const char *name;
    QStringList refusing;
    QString message;
    QString informative;
  };
  const Case cases[] = {
      {"one",
       {"b.jpg"},
       "Couldn’t save metadata for b.jpg — Vornel isn’t allowed to write in its folder",
       "Its file keeps the rating and flag it had before."},
      {"two",
       {"a.jpg", "c.jpg"},
       "Couldn’t save metadata for 2 of 3 photos",
       "Their files keep the ratings and flags they had before."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    refusing = c.refusing;
    if (writer.unwritten().isEmpty()) markThree();
    QString message;
    QString informative;
    bool barShown = true;
    whenShown([](QDialog &) { return true; },
              [&](QDialog &) {
                held.release();
                whenShown([](QDialog &dialog) { return !labelText(dialog, "message").startsWith("Saving"); },
                          [&](QDialog &dialog) {
                            message = labelText(dialog, "message");
                            informative = labelText(dialog, "informative");
                            barShown = dialog.findChild<QProgressBar *>()->isVisible();
                            // Return quits once the writes have ended.
                            QTest::keyClick(&dialog, Qt::Key_Return);
                          });
              });
    EXPECT_TRUE(finishMarksBeforeQuit(writer, nullptr));
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(informative, c.informative);
    EXPECT_FALSE(barShown);
    written();
  }
}

}  // namespace
}  // namespace vornel::library
