#pragma once

#include "library/security_scoped_bookmarks.h"

namespace vornel::library {

// The Open Recent list: files opened in Develop and folders added to the
// library, most recent first, at most `cap`, kept across launches.
class RecentItemsStore {
 public:
  static constexpr int cap = 10;

  explicit RecentItemsStore(
      shell::AppDefaults &defaults,
      SecurityScopedBookmarks::Policy policy = SecurityScopedBookmarks::Policy::allowPlainFallback,
      std::unique_ptr<BookmarkAccess> access = nullptr);

  void record(const QUrl &url) { bookmarks_.recordRecent(url, cap); }
  // Entries whose items are gone are dropped from the stored list for good.
  QList<QUrl> items() { return bookmarks_.recentURLs(); }
  // The URL to open for a chosen entry; an item that is not listed answers
  // itself.
  std::optional<QUrl> beginAccess(const QUrl &url) { return bookmarks_.beginAccessForRecent(url); }
  void clear() { bookmarks_.clearRecent(); }

 private:
  SecurityScopedBookmarks bookmarks_;
};

}  // namespace vornel::library
