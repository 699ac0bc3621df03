/*
 * Stores, reads and deletes secrets in the desktop keyring, turning QtKeychain's asynchronous jobs
 * into blocking calls. Each operation builds its job on the stack and hands it to one helper that
 * runs it to its end.
 */
#include "account/system_keyring_backend.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>

namespace vornel::account {
namespace {

// Runs the job to its end; true when it finished without error.
bool await(QKeychain::Job &job, const QString &account) {
  // The job lives on the caller's stack and is still read after it finishes, so it must not delete
  // itself.
  job.setAutoDelete(false);
  job.setInsecureFallback(false);
  job.setKey(account);
  QEventLoop loop;
  bool finished = false;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
    finished = true;
    loop.quit();
  });
  job.start();
  // A job that finished within start() has already called quit(), which does nothing to a loop not
  // yet running; entering the loop then would wait forever.
  if (!finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
  return job.error() == QKeychain::NoError;
}

}  // namespace

bool SystemKeyringBackend::write(const QString &service, const QString &account, const QByteArray &data) {
  QKeychain::WritePasswordJob job(service);
  job.setBinaryData(data);
  return await(job, account);
}

std::optional<QByteArray> SystemKeyringBackend::read(const QString &service, const QString &account) {
  QKeychain::ReadPasswordJob job(service);
  // A missing entry and a failed read look the same to the caller.
  if (!await(job, account)) return std::nullopt;
  return job.binaryData();
}

void SystemKeyringBackend::remove(const QString &service, const QString &account) {
  QKeychain::DeletePasswordJob job(service);
  await(job, account);
}

}  // namespace vornel::account
