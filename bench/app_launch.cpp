// Start-up time of the built program: from process start to the main
// window's first exposure, offscreen, in fresh desktop folders each launch.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Each iteration launches the program as a child process with its own temporary folders and reads
// its output until the exposure message appears. The elapsed time is taken before the child is
// killed, so shutdown is not counted. A launch that ends without the message stops the benchmark
// with an error.
void BM_LaunchToFirstExposure(benchmark::State &state) {
  for (auto _ : state) {
    QTemporaryDir root;
    for (const char *folder : {"runtime", "config", "data", "cache"})
      QDir(root.path()).mkpath(QString::fromLatin1(folder));
    // The XDG specification requires the runtime directory to be accessible to its owner alone.
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("startup.info=true"));

    QProcess process;
    process.setProcessEnvironment(environment);
    // Qt's log messages usually go to standard error, which readAll would otherwise miss.
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(VORNEL_BINARY), {});
    QByteArray output;
    while (!output.contains("main window exposed") && process.state() != QProcess::NotRunning) {
      // Returns as soon as output arrives, so the 10 ms bounds one wait and does not round the
      // result.
      process.waitForReadyRead(10);
      output += process.readAll();
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    process.kill();
    // The child must be gone before root deletes its folders.
    process.waitForFinished();
    if (!output.contains("main window exposed")) {
      state.SkipWithError("the program ended before its window was exposed");
      return;
    }
    state.SetIterationTime(seconds);
  }
}
// One launch per repetition makes the aggregates describe the spread over seven launches.
BENCHMARK(BM_LaunchToFirstExposure)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

}  // namespace
