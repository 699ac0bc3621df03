/*
 * Runs the built program as separate processes in temporary XDG folders and checks that a second
 * launch passes its file to the first and exits. SetUp prepares the environment that start() gives
 * each process, waitForOutput() gathers the log in output_, and launchCount() reads the settings
 * file. TearDown stops the first launch before it looks through /proc for account services that
 * name the test's state folder.
 */
#include <gtest/gtest.h>

#include "app/shell/stale_socket.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <signal.h>

namespace {

// The processes whose arguments hold `argument`, read from /proc.
QList<pid_t> processesNaming(const QString &argument) {
  QList<pid_t> found;
  for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool isProcess = false;
    const pid_t pid = pid_t(entry.toInt(&isProcess));
    QFile arguments(QStringLiteral("/proc/%1/cmdline").arg(entry));
    // Names that are not numbers, such as "self", are no processes, and a process can end between
    // the listing and the open. Both are passed over.
    if (!isProcess || !arguments.open(QIODevice::ReadOnly)) continue;
    // Arguments in cmdline are separated by NUL bytes, so this matches a whole argument: a longer
    // path that only begins with `argument` does not count.
    if (arguments.readAll().split('\0').contains(argument.toLocal8Bit())) found.append(pid);
  }
  return found;
}

// Whether the process still runs: one that ended is a zombie where nobody
// reaps orphans, or nothing.
bool running(pid_t pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  // The state letter follows the command name in parentheses, as in "1234 (name) Z 1". A file that
  // cannot be opened means the process is gone.
  return stat.open(QIODevice::ReadOnly) && !stat.readAll().contains(") Z ");
}

// Two real launches of the program in private desktop folders.
class TwoLaunchesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    for (const char *folder : {"runtime", "config", "data", "cache", "photos"})
      ASSERT_TRUE(QDir(root_.path()).mkpath(QString::fromLatin1(folder)));
    QFile::setPermissions(path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment_ = QProcessEnvironment::systemEnvironment();
    environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
    environment_.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
    environment_.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
    environment_.insert(QStringLiteral("XDG_CACHE_HOME"), path("cache"));
    environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment_.insert(QStringLiteral("VORNEL_MOCK_ENGINE"), QStringLiteral("1"));
    environment_.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("launch.info=true;startup.info=true"));
  }
  void TearDown() override {
    if (first_.state() != QProcess::NotRunning) {
      first_.kill();
      // kill() only sends the signal. The wait makes sure the program has ended before its
      // services are swept up and root_ removes the folders.
      first_.waitForFinished(30000);
    }
    endAccountServices();
  }

  // The program started this computer's account service for these
  // folders, and it outlives the program by design: the test ends it, and
  // every other one started for the same state folder, published or not.
  void endAccountServices() {
    const QString state = QDir(path("data")).filePath(QStringLiteral("Vornel/services"));
    // SIGTERM comes first, with up to 300 x 100 ms = 30 s to end; SIGKILL then reaches only what
    // is left. With no service alive both rounds pass at once.
    for (const int signal : {SIGTERM, SIGKILL}) {
      for (const pid_t pid : runningServices(state)) ::kill(pid, signal);
      for (int i = 0; i < 300 && !runningServices(state).isEmpty(); ++i) QThread::msleep(100);
    }
    EXPECT_TRUE(runningServices(state).isEmpty()) << "an account service of this test outlives it";
  }
  static QList<pid_t> runningServices(const QString &state) {
    QList<pid_t> alive = processesNaming(state);
    alive.removeIf([](pid_t pid) { return !running(pid); });
    return alive;
  }

  QString path(const char *name) const { return QDir(root_.path()).filePath(QString::fromLatin1(name)); }
  QString socketPath() const { return QDir(path("runtime")).filePath(QStringLiteral("com.vornel.Vornel")); }

  void start(QProcess &process, const QStringList &arguments) {
    process.setProcessEnvironment(environment_);
    // A relative argument such as "shot.jpg" is taken from this folder, and the test builds its
    // expected URL from the same one.
    process.setWorkingDirectory(path("photos"));
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(VORNEL_BINARY), arguments);
    // A failed assertion leaves start() only; the test goes on, and its own wait on the process
    // then fails.
    ASSERT_TRUE(process.waitForStarted(30000));
  }

  // Waits (generously: the program may run under sanitizers) for the
  // process's output to contain the text.
  bool waitForOutput(QProcess &process, const QByteArray &text) {
    for (const QDeadlineTimer deadline(60000); !deadline.hasExpired();) {
      output_ += process.readAll();
      // The search covers everything gathered so far, so a text split between two reads is found.
      // Reading before the state check below keeps the last output of an ended process in the
      // search.
      if (output_.contains(text)) return true;
      if (process.state() == QProcess::NotRunning) return false;
      process.waitForReadyRead(50);
    }
    return false;
  }

  qint64 launchCount() const {
    QFile file(QDir(path("config")).filePath(QStringLiteral("Vornel/settings.json")));
    // -1 stands for a missing file and, below, for a missing or unreadable count, so a poll for 1
    // just keeps waiting.
    if (!file.open(QIODevice::ReadOnly)) return -1;
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("vornel.launchCount")).toInteger(-1);
  }

  QTemporaryDir root_;
  QProcessEnvironment environment_;
  QProcess first_;
  QByteArray output_;
};

TEST_F(TwoLaunchesTest, SecondLaunchHandsItsFileToTheFirstPastAStaleSocket) {
  ASSERT_TRUE(vornel::shell::test_support::makeStaleSocket(socketPath()));

  start(first_, {});
  ASSERT_TRUE(waitForOutput(first_, "main window exposed")) << output_.toStdString();
  // The first launch must have stored its count before the second starts. Only then does the 1 at
  // the end show that the second launch was not counted.
  ASSERT_TRUE(QTest::qWaitFor([&] { return launchCount() == 1; }, 60000));

  QProcess second;
  start(second, {QStringLiteral("shot.jpg")});
  ASSERT_TRUE(second.waitForFinished(60000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0) << second.readAll().toStdString();

  // The first launch must log the absolute encoded URL although the second was given a bare name.
  // No such photo is created: only the hand-over is tested.
  const QByteArray expected =
      QUrl::fromLocalFile(QDir(path("photos")).filePath(QStringLiteral("shot.jpg"))).toEncoded();
  EXPECT_TRUE(waitForOutput(first_, expected)) << output_.toStdString();
  EXPECT_EQ(launchCount(), 1);
}

}  // namespace
