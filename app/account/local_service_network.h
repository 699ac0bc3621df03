#pragma once

#include <QNetworkAccessManager>

namespace vornel::account {

// The network access of the clients of the account service and the web
// API. A request to any address this run's service of this computer had
// (LocalServiceLink) goes to where the service is now, with its key, and
// only over a connection whose other end is known to be this user's
// (LoopbackHttpReply). When nothing could be sent because the service is
// gone, it is found or started again and the request is sent there once.
// Everything else is QNetworkAccessManager's own.
class LocalServiceNetwork : public QNetworkAccessManager {
 public:
  using QNetworkAccessManager::QNetworkAccessManager;

 protected:
  QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                               QIODevice *outgoingData = nullptr) override;
};

}  // namespace vornel::account
