/*
 * Accepts an address by its host and scheme alone, without contacting it.
 */
#include "basics/service_addresses.h"

#include <QHostAddress>

namespace vornel::shell {

bool isUsableServiceAddress(const QUrl &url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  if (url.scheme() == QLatin1String("https")) return true;
  const bool loopback = url.host() == QLatin1String("localhost") || QHostAddress(url.host()).isLoopback();
  return url.scheme() == QLatin1String("http") && loopback;
}

}  // namespace vornel::shell
