#pragma once

#include "library/bookmark_access.h"

#include <QList>
#include <QUrl>

#include <memory>

namespace vornel::test {

// What a bookmark list asked of its access: every start and stop in order.
// Outlives the list, so the stops of its teardown can be read.
struct AccessLog {
  QList<QUrl> starts;
  QList<QUrl> stops;
  bool refuse = false;
};

class LoggedAccess : public library::BookmarkAccess {
 public:
  explicit LoggedAccess(AccessLog &log) : log_(log) {}
  bool start(const QUrl &url) override {
    log_.starts.append(url);
    return !log_.refuse;
  }
  void stop(const QUrl &url) override { log_.stops.append(url); }

 private:
  AccessLog &log_;
};

inline std::unique_ptr<library::BookmarkAccess> loggedAccess(AccessLog &log) {
  return std::make_unique<LoggedAccess>(log);
}

}  // namespace vornel::test
