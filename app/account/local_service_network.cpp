/*
 * Routes requests addressed to the local service into a LoopbackHttpReply and leaves others to Qt.
 * If such a reply could send nothing, reachAgainAndRetry() has the link search for the service,
 * then retries at the address found or fails with the reason already noted.
 */
#include "account/local_service_network.h"

#include "account/local_service_link.h"
#include "account/loopback_http_reply.h"

#include <QPointer>

namespace vornel::account {
namespace {

// Nothing was sent, so sending again cannot repeat anything.
void reachAgainAndRetry(const QPointer<LocalServiceLink> &link, LoopbackHttpReply &reply) {
  if (!link) return reply.failUnsent();
  link->reach([link, guard = QPointer<LoopbackHttpReply>(&reply)](const std::optional<LocalService> &service) {
    // The search takes time: the reply may have been aborted or deleted by then.
    if (!guard || guard->isFinished()) return;
    if (!service || !link) return guard->failUnsent();
    guard->retry(link->addressed(guard->request()));
  });
}

}  // namespace

QNetworkReply *LocalServiceNetwork::createRequest(Operation operation, const QNetworkRequest &request,
                                                  QIODevice *outgoingData) {
  LocalServiceLink *link = LocalServiceLink::active();
  if (!link || !link->serves(request.url())) {
    return QNetworkAccessManager::createRequest(operation, request, outgoingData);
  }
  const int timeout = request.transferTimeout() > 0 ? request.transferTimeout() : transferTimeout();
  // The body is read whole now, so a retry can send it again.
  auto *reply = new LoopbackHttpReply(
      operation, link->addressed(request), outgoingData ? outgoingData->readAll() : QByteArray(),
      std::chrono::milliseconds(timeout),
      [link = QPointer<LocalServiceLink>(link)](LoopbackHttpReply &failed) { reachAgainAndRetry(link, failed); }, this);
  // Queued, so the caller can connect its signals before start() may finish the reply.
  QMetaObject::invokeMethod(reply, &LoopbackHttpReply::start, Qt::QueuedConnection);
  return reply;
}

}  // namespace vornel::account
