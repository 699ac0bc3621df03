#pragma once

#include <QUrl>

namespace vornel::library {

// Starts and stops access to a bookmarked item. On Linux the file
// permissions alone decide, so starting always succeeds and stopping does
// nothing; the bookmark lists still balance every start with one stop, and
// tests count them through a double of this interface.
class BookmarkAccess {
 public:
  virtual ~BookmarkAccess() = default;
  virtual bool start(const QUrl &) { return true; }
  virtual void stop(const QUrl &) {}
};

}  // namespace vornel::library
