#include "library/views/marks_at_quit_dialog.h"

#include "files/file_contents.h"
#include "files/xmp_metadata.h"
#include "library/store/cull_writer.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMutex>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <thread>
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

// The button drawn as the one Return presses.
QString defaultButtonText(const QDialog &dialog) {
  for (const QPushButton *each : dialog.findChildren<QPushButton *>())
    if (each->isDefault()) return each->text();
  return {};
}

// Presses `key` as the keyboard does: the window takes it and hands it to
// the widget that has its focus.
void press(QDialog &dialog, Qt::Key key) { QTest::keyClick(dialog.windowHandle(), key); }

// The labels whose wrapped text needs more height than they have, or that
// reach out of the window, by name.
std::string cutLabels(QDialog &dialog) {
  // The layout follows the last text as soon as the loop runs again.
  QCoreApplication::sendPostedEvents();
  QStringList cut;
  for (const QLabel *label : dialog.findChildren<QLabel *>())
    if (label->height() < label->heightForWidth(label->width()) || !dialog.rect().contains(label->geometry()))
      cut.append(label->objectName());
  return cut.join(", ").toStdString();
}

bool anyTime(QDialog &) { return true; }
bool onceWritesEnded(QDialog &dialog) { return !labelText(dialog, "message").startsWith("Saving"); }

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

// The child's part of QuitNow: both photos marked, the first one's real
// write held with half its new bytes in the file; Quit Now is answered and
// the writer goes as quitting makes it go. Answers 0, or what went wrong.
int quitNowWhileWriting(const QString &folder, const QStringList &names) {
  QSemaphore halfWritten;
  QSemaphore resume;
  QSemaphore answered;
  QMutex mutex;
  std::optional<MarkWrite> workerOutcome;
  auto *writer = new CullWriter([&](const CullChange &change, const LibraryPhoto &photo) {
    const QString path = photo.url.toLocalFile();
    const QByteArray bytes = std::get<QByteArray>(bridge::xmp::withEmbeddedMarks(*bridge::readWholeFile(path), change));
    const qsizetype half = bytes.size() / 2;
    const bool replaced = bridge::replaceFileWith(path, [&](int file) {
      if (!bridge::writeAllBytes(file, QByteArrayView(bytes).first(half))) return false;
      halfWritten.release();
      resume.acquire();
      return bridge::writeAllBytes(file, QByteArrayView(bytes).sliced(half));
    });
    const MarkWrite outcome = replaced ? MarkWrite() : MarkWrite(bridge::markWriteFailureFromErrno(errno));
    {
      const QMutexLocker lock(&mutex);
      workerOutcome = outcome;
    }
    answered.release();
    return outcome;
  });
  QList<CullWriter::Mark> marks;
  for (const QString &name : names) {
    LibraryPhoto photo = LibraryPhoto::ofFile(QDir(folder).filePath(name));
    photo.filename = name;
    marks.append({PhotoCullState(5, CullFlag::pick), photo});
  }
  std::optional<MarkWrite> told;
  QObject::connect(writer, &CullWriter::written, [&](const LibraryPhoto &photo, const MarkWrite &outcome, bool) {
    if (photo.filename == names.first()) told = outcome;
  });
  writer->enqueue(marks);
  halfWritten.acquire();

  whenShown([](QDialog &) { return true; }, [](QDialog &dialog) { button(dialog, "Quit Now")->click(); });
  const bool quits = finishMarksBeforeQuit(*writer, nullptr);
  // A quit that waited for the write would wait here until it goes on.
  QSemaphore gone;
  std::atomic<bool> resumed = false;
  std::thread resumeAnyway([&] {
    gone.tryAcquire(1, 15000);
    resumed = true;
    resume.release(names.size());
  });
  delete writer;
  const bool waited = resumed;
  // As the program does once its own last writes are done.
  bridge::abandonFileWrites();
  gone.release();
  resumeAnyway.join();
  answered.acquire();
  const QMutexLocker lock(&mutex);
  if (!quits) return 1;
  if (told != MarkWrite(MarkWriteFailure::abandoned)) return 2;
  if (waited) return 3;
  return workerOutcome == MarkWrite(MarkWriteFailure::abandoned) ? 0 : 4;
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
  // By file name, how its file refuses.
  QHash<QString, MarkWriteFailure> refusing;
  CullWriter writer{[this](const CullChange &, const LibraryPhoto &photo) {
    held.acquire();
    held.release();
    const QMutexLocker lock(&mutex);
    writes.append(photo.filename);
    const auto refused = refusing.constFind(photo.filename);
    return refused != refusing.cend() ? MarkWrite(*refused) : MarkWrite();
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

// Staying keeps every mark on its way. Quitting now gives the writes up for
// good, so it is tried in a process of its own (QuitNow below).
TEST_F(MarksAtQuitTest, TheUserMayStay) {
  struct Case {
    const char *name;
    std::function<void(QDialog &)> answer;
  };
  const Case cases[] = {
      {"Don’t Quit", [](QDialog &dialog) { button(dialog, "Don’t Quit")->click(); }},
      {"Return stays", [](QDialog &dialog) { press(dialog, Qt::Key_Return); }},
      {"Escape stays", [](QDialog &dialog) { press(dialog, Qt::Key_Escape); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (writer.unwritten().isEmpty()) markThree();
    whenShown([](QDialog &) { return true; }, c.answer);
    EXPECT_FALSE(finishMarksBeforeQuit(writer, nullptr));
    held.release();
    EXPECT_EQ(written(), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
  }
}

TEST_F(MarksAtQuitTest, MarksAFileRefusedAreToldBeforeQuitting) {
  struct Case {
    const char *name;
    QHash<QString, MarkWriteFailure> refusing;
    QString message;
    QString informative;
  };
  const Case cases[] = {
      {"one",
       {{"b.jpg", MarkWriteFailure::noPermission}},
       "Couldn’t save metadata for b.jpg — Vornel isn’t allowed to write in its folder",
       "Its file keeps the rating and flag it had before."},
      {"two",
       {{"a.jpg", MarkWriteFailure::noPermission}, {"c.jpg", MarkWriteFailure::noPermission}},
       "Couldn’t save metadata for 2 of 3 photos — Vornel isn’t allowed to write in their folder",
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
                            press(dialog, Qt::Key_Return);
                          });
              });
    EXPECT_TRUE(finishMarksBeforeQuit(writer, nullptr));
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(informative, c.informative);
    EXPECT_FALSE(barShown);
    written();
  }
}

// Return answers as the button drawn as the default, Escape as Don’t Quit,
// in each state the window goes through.
TEST_F(MarksAtQuitTest, ReturnAndEscapeAnswerAsTheButtonsShow) {
  struct Case {
    const char *name;
    // The key is pressed once a refusal is told, else while the marks are
    // being written.
    bool refused;
    Qt::Key key;
    bool quits;
  };
  const Case cases[] = {
      {"writing, Return", false, Qt::Key_Return, false}, {"writing, Enter", false, Qt::Key_Enter, false},
      {"writing, Escape", false, Qt::Key_Escape, false}, {"told, Return", true, Qt::Key_Return, true},
      {"told, Enter", true, Qt::Key_Enter, true},        {"told, Escape", true, Qt::Key_Escape, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    refusing.clear();
    if (c.refused) refusing.insert("b.jpg", MarkWriteFailure::busy);
    if (writer.unwritten().isEmpty()) markThree();
    QString drawnDefault;
    const auto answer = [&](QDialog &dialog) {
      drawnDefault = defaultButtonText(dialog);
      press(dialog, c.key);
    };
    whenShown(anyTime, [&](QDialog &dialog) {
      if (!c.refused) return answer(dialog);
      held.release();
      whenShown(onceWritesEnded, answer);
    });
    EXPECT_EQ(finishMarksBeforeQuit(writer, nullptr), c.quits);
    if (c.key != Qt::Key_Escape) EXPECT_EQ(drawnDefault, c.quits ? "Quit" : "Don’t Quit");
    if (!c.refused) held.release();
    written();
  }
}

// However long the words, every line of them shows: while the marks are
// written and once the refusals are told.
TEST_F(MarksAtQuitTest, ALongMessageIsShownWhole) {
  refusing = {{"a.jpg", MarkWriteFailure::busy},
              {"b.jpg", MarkWriteFailure::metadataTooLarge},
              {"c.jpg", MarkWriteFailure::photoNotWritable}};
  std::string cutWhileWriting = "not shown";
  std::string cutOnceTold = "not shown";
  QString told;
  whenShown(anyTime, [&](QDialog &dialog) {
    cutWhileWriting = cutLabels(dialog);
    held.release();
    whenShown(onceWritesEnded, [&](QDialog &dialog) {
      cutOnceTold = cutLabels(dialog);
      told = labelText(dialog, "message");
      press(dialog, Qt::Key_Escape);
    });
  });
  EXPECT_FALSE(finishMarksBeforeQuit(writer, nullptr));
  EXPECT_EQ(cutWhileWriting, "");
  EXPECT_EQ(cutOnceTold, "");
  // Long enough to take several lines.
  EXPECT_GT(told.size(), 250);
  written();
}

// Photos whose files refused their marks before quitting began are left
// unsaved as much as those refused while quitting waits: the window counts
// them all, and leaves out those a later mark was written for.
TEST_F(MarksAtQuitTest, TheCountsAreThePhotosReallyLeftUnsaved) {
  refusing = {{"a.jpg", MarkWriteFailure::noPermission}, {"b.jpg", MarkWriteFailure::noPermission}};
  held.release();
  written();
  // b.jpg is marked again and its file now takes it; d.jpg is refused now.
  refusing = {{"d.jpg", MarkWriteFailure::noPermission}};
  writer.enqueue({{PhotoCullState(2, CullFlag::none), photoNamed("b.jpg")},
                  {PhotoCullState(2, CullFlag::none), photoNamed("d.jpg")}});
  QString message;
  whenShown([](QDialog &) { return true; },
            [&](QDialog &) {
              held.release();
              whenShown([](QDialog &dialog) { return !labelText(dialog, "message").startsWith("Saving"); },
                        [&](QDialog &dialog) {
                          message = labelText(dialog, "message");
                          press(dialog, Qt::Key_Return);
                        });
            });
  EXPECT_TRUE(finishMarksBeforeQuit(writer, nullptr));
  EXPECT_EQ(message, "Couldn’t save metadata for 2 of 3 photos — Vornel isn’t allowed to write in their folder");
  written();
}

// The child's whole run of QuitNow, in a folder of its own: two photos, the
// quit while the first is half written, then what the folder holds. Answers
// 0, or what went wrong.
int quitNowAndLookAtTheFolder() {
  QTemporaryDir folder;
  const QStringList names{QStringLiteral("a.jpg"), QStringLiteral("b.jpg")};
  QHash<QString, QByteArray> before;
  for (const QString &name : names) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    if (!image.save(folder.filePath(name))) return 7;
    before.insert(name, *bridge::readWholeFile(folder.filePath(name)));
  }
  if (const int quit = quitNowWhileWriting(folder.path(), names)) return quit;
  for (const QString &name : names)
    if (*bridge::readWholeFile(folder.filePath(name)) != before.value(name)) return 5;
  if (QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot) != names) return 6;
  return 0;
}

// Quit Now while a photo's new bytes are half written: the write is given up
// and the quit waits for it no more. The photo keeps its old bytes, no file
// of the write stays in the folder, the photo is told as not saved, and the
// photo whose mark waited is never written. Writes are given up for the
// whole process, so the quit runs in a child: this program started afresh,
// since a forked one would inherit locks of threads it does not have.
TEST(QuitNow, GivesUpTheWriteUnderWayAndLeavesEveryPhotoAsItWas) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(::_exit(quitNowAndLookAtTheFolder()), ::testing::ExitedWithCode(0), "")
      << "1: Quit Now did not quit; 2: the photo under way was not told as given up; 3: the quit waited for the "
         "write; 4: the write was not refused; 5: a photo changed; 6: a file of the write stayed; 7: no photos";
}

}  // namespace
}  // namespace vornel::library
