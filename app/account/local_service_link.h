#pragma once

#include "account/local_account_service.h"

#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QSet>

#include <functional>
#include <optional>

namespace vornel::account {

// This run's link to the account service of this computer: where the
// service is now, the addresses it had before in this run, and finding or
// starting it again when it is gone. A service that was started again may
// listen elsewhere, and whoever took its old port must get nothing: every
// request addressed to any of its addresses goes to where it is now, with
// its key, over a connection checked to be this user's (LocalServiceNetwork).
// One link per process; it lives on the GUI thread.
class LocalServiceLink : public QObject {
  Q_OBJECT

 public:
  // Finds or starts the service, blocking; runs off the GUI thread.
  using Reach = std::function<std::optional<LocalService>()>;
  using Reached = std::function<void(const std::optional<LocalService> &)>;

  LocalServiceLink(LocalService service, Reach reach, QObject *parent = nullptr);
  ~LocalServiceLink() override;

  // The link of this process, while one exists.
  static LocalServiceLink *active();

  const LocalService &service() const { return service_; }
  // Whether the address is at one of the service's addresses of this run.
  bool serves(const QUrl &url) const;
  // Such an address at the service's current one; any other unchanged.
  QUrl follow(const QUrl &url) const;
  // The request to where the service is now, with its key.
  QNetworkRequest addressed(QNetworkRequest request) const;

  // Finds the service again, or starts it, off the GUI thread; `done` gets
  // what was found, on the GUI thread. Calls while one search runs share it.
  void reach(Reached done = {});

 signals:
  // The service now listens elsewhere, or has another key.
  void moved();
  // A search ended; with none, no service answered.
  void reached(const std::optional<LocalService> &service);

 private:
  void adopt(const std::optional<LocalService> &service);

  LocalService service_;
  Reach reach_;
  QSet<int> ports_;
  QList<Reached> waiting_;
  bool reaching_ = false;
};

}  // namespace vornel::account
