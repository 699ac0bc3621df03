#pragma once

// A private state folder and publication for this computer's account
// service, the real program, and nothing of the environment's account
// settings; the service started is ended after each test.

#include "account/local_account_service.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <signal.h>

namespace vornel::test {

class LocalServiceFixture : public testing::Test {
 protected:
  static constexpr const char *variables[] = {"VORNEL_SUPABASE_URL", "VORNEL_SUPABASE_ANON_KEY", "VORNEL_ACCOUNT_BASE",
                                              "VORNEL_LLM_BASE", "VORNEL_LLM_UPSTREAM"};

  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    paths_ = {QStringLiteral(VORNEL_SERVICES_PROGRAM), folder_.filePath(QStringLiteral("data/Vornel/services")),
              folder_.filePath(QStringLiteral("vornel-services.json"))};
    for (const char *variable : variables) qunsetenv(variable);
  }
  void TearDown() override {
    stopService();
    for (const char *variable : variables) qunsetenv(variable);
  }

  qint64 publishedPid() const {
    QFile file(paths_.publication);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    return QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("pid")).toInteger();
  }
  // Ends the service and waits until it has withdrawn its publication and
  // closed its state.
  void stopService() {
    if (const qint64 pid = publishedPid()) {
      ::kill(pid_t(pid), SIGTERM);
      for (int i = 0; i < 300 && QFile::exists(paths_.publication); ++i) QThread::msleep(100);
      waitUntilGone(pid_t(pid));
    }
  }
  // Kills the service as a crash would: its publication stays.
  void killService() {
    const pid_t pid = pid_t(publishedPid());
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGKILL);
    waitUntilGone(pid);
  }
  // A process has gone once it is a zombie (where nobody reaps orphans) or
  // nothing.
  static void waitUntilGone(pid_t pid) {
    const auto running = [pid] {
      QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
      return stat.open(QIODevice::ReadOnly) && !stat.readAll().contains(") Z ");
    };
    for (int i = 0; i < 300 && running(); ++i) QThread::msleep(100);
  }

  QTemporaryDir folder_;
  account::LocalAccountService::Paths paths_;
};

}  // namespace vornel::test
