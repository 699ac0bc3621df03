/*
 * Keeps the service's current address and key, plus each port it has had in this run, and
 * redirects requests for those ports to the current one. reach() runs a search on the thread pool
 * and adopt() takes its answer back, updating the link before anyone waiting is told.
 */
#include "account/local_service_link.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace vornel::account {
namespace {

LocalServiceLink *activeLink = nullptr;

}  // namespace

LocalServiceLink::LocalServiceLink(LocalService service, Reach reach, QObject *parent)
    : QObject(parent), service_(std::move(service)), reach_(std::move(reach)) {
  ports_.insert(service_.supabaseURL.port());
  // The first link alive stays the active one; a later one does not replace it.
  if (!activeLink) activeLink = this;
}

LocalServiceLink::~LocalServiceLink() {
  if (activeLink == this) activeLink = nullptr;
}

LocalServiceLink *LocalServiceLink::active() { return activeLink; }

bool LocalServiceLink::serves(const QUrl &url) const {
  return url.scheme() == QLatin1String("http") && url.host() == QLatin1String("127.0.0.1") &&
         ports_.contains(url.port());
}

QUrl LocalServiceLink::follow(const QUrl &url) const {
  if (!serves(url)) return url;
  QUrl followed = url;
  followed.setPort(service_.supabaseURL.port());
  return followed;
}

QNetworkRequest LocalServiceLink::addressed(QNetworkRequest request) const {
  request.setUrl(follow(request.url()));
  // The key is set even when follow() left the address alone, so callers ask serves() first.
  request.setRawHeader("apikey", service_.anonKey.toUtf8());
  return request;
}

void LocalServiceLink::reach(Reached done) {
  if (done) waiting_.append(std::move(done));
  if (std::exchange(reaching_, true)) return;
  // The answer comes back through the application object, which outlives
  // the pool's work; the link may be gone by then.
  QThreadPool::globalInstance()->start([reach = reach_, link = QPointer<LocalServiceLink>(this)] {
    const std::optional<LocalService> service = reach();
    QMetaObject::invokeMethod(QCoreApplication::instance(), [link, service] {
      if (link) link->adopt(service);
    });
  });
}

void LocalServiceLink::adopt(const std::optional<LocalService> &service) {
  // Cleared before anyone is told, so a listener that calls reach() again starts a new search.
  reaching_ = false;
  if (service) {
    const bool moved = service->supabaseURL != service_.supabaseURL || service->anonKey != service_.anonKey;
    service_ = *service;
    ports_.insert(service_.supabaseURL.port());
    if (moved) emit this->moved();
  }
  emit reached(service);
  // The list is emptied before the calls, so a callback that waits again joins the next search.
  for (const Reached &done : std::exchange(waiting_, {})) done(service);
}

}  // namespace vornel::account
