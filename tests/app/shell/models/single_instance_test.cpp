/*
 * Exercises the handover between two instances over a local socket: one listens, the other
 * forwards texts and waits for an acknowledgement. Forwarding blocks its caller, so it runs on a
 * worker thread while the test thread turns the event loop in which the listener answers. Other
 * cases cover a leftover socket, no listener, and frames that must be refused.
 */
#include <gtest/gtest.h>

#include "app/shell/stale_socket.h"

#include "shell/models/launch_arguments.h"
#include "shell/models/single_instance.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <future>

namespace vornel::shell {
namespace {

class SingleInstanceTest : public ::testing::Test {
 protected:
  QString path() const { return dir_.filePath(QStringLiteral("instance")); }
  // Forwards from another thread while this one runs the event loop.
  bool forwardWhileServing(const QStringList &texts) {
    auto result = std::async(std::launch::async, [&] { return SingleInstance::forward(path(), texts, 30000); });
    // Without these turns the listener in this thread could not answer, and forward() would sit
    // out its 30 second limit.
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
      QCoreApplication::processEvents();
    return result.get();
  }

  QTemporaryDir dir_;
};

TEST_F(SingleInstanceTest, SecondInstanceForwardsToTheFirst) {
  SingleInstance first(path());
  ASSERT_TRUE(first.listen());
  SingleInstance second(path());
  EXPECT_FALSE(second.listen());

  QSignalSpy received(&first, &SingleInstance::textsReceived);
  const QStringList texts{"/photos/a.jpg", "vornel://auth/callback?code=9"};
  EXPECT_TRUE(forwardWhileServing(texts));
  ASSERT_EQ(received.count(), 1);
  EXPECT_EQ(received[0][0].toStringList(), texts);
}

TEST_F(SingleInstanceTest, StaleSocketIsReplaced) {
  ASSERT_TRUE(vornel::shell::test_support::makeStaleSocket(path()));
  ASSERT_TRUE(QFile::exists(path()));

  SingleInstance instance(path());
  EXPECT_TRUE(instance.listen());
}

TEST_F(SingleInstanceTest, NobodyListeningMeansNoAcknowledgement) {
  EXPECT_FALSE(SingleInstance::forward(path(), {"/a.jpg"}, 200));
}

// The receiver drops oversized and malformed frames without acknowledging.
TEST_F(SingleInstanceTest, BadFramesAreDropped) {
  SingleInstance first(path());
  ASSERT_TRUE(first.listen());
  QSignalSpy received(&first, &SingleInstance::textsReceived);
  QByteArray oversized(4, '\0');
  // The header announces one byte over the limit and no payload follows, so the listener has to
  // refuse on the length alone.
  qToBigEndian<quint32>(quint32(maxForwardedBytes + 1), oversized.data());
  QByteArray malformed(4, '\0');
  // The length is right, five bytes for [1,2]; the fault is in the content, numbers where texts
  // are expected.
  qToBigEndian<quint32>(5u, malformed.data());
  malformed += "[1,2]";
  for (const QByteArray &frame : {oversized, malformed}) {
    auto reply = std::async(std::launch::async, [&] {
      QLocalSocket socket;
      socket.connectToServer(path());
      // Returning a text makes a failed connection fail the emptiness check below instead of
      // passing as silence.
      if (!socket.waitForConnected(10000)) return QByteArray("no connection");
      socket.write(frame);
      socket.waitForBytesWritten(10000);
      socket.waitForReadyRead(2000);
      return socket.readAll();
    });
    while (reply.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) QCoreApplication::processEvents();
    EXPECT_TRUE(reply.get().isEmpty());
  }
  EXPECT_EQ(received.count(), 0);
  EXPECT_TRUE(forwardWhileServing({"/still/works.jpg"}));
}

}  // namespace
}  // namespace vornel::shell
