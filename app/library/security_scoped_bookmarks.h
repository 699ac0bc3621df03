#pragma once

#include "library/bookmark_access.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace vornel::shell {
class AppDefaults;
}

namespace vornel::library {

// One ordered list of bookmarks in the settings, under one key: the library
// roots (in the order they were last added) or the recent items (most recent
// first). It turns the list back into URLs and keeps count of the access it
// started, so that every start is balanced by exactly one stop. Silent: a
// bookmark that does not resolve is skipped, nothing is reported or logged.
// GUI thread only.
class SecurityScopedBookmarks {
 public:
  enum class Policy {
    // A refused access still answers the URL, used without access. Every
    // list of the application uses this.
    allowPlainFallback,
    // A refused access answers no URL.
    requireSecurityScope,
  };

  static const QString defaultsKey;

  // Reads nothing yet. Without `access`, access is granted by permissions.
  SecurityScopedBookmarks(shell::AppDefaults &defaults, Policy policy, QString key = defaultsKey,
                          std::unique_ptr<BookmarkAccess> access = nullptr);
  ~SecurityScopedBookmarks();
  SecurityScopedBookmarks(const SecurityScopedBookmarks &) = delete;
  SecurityScopedBookmarks &operator=(const SecurityScopedBookmarks &) = delete;

  Policy policy() const { return policy_; }
  const QString &key() const { return key_; }

  // The library roots. `add` bookmarks a root, starts access and moves it to
  // the end of the list; it answers the standardized URL, or nothing when no
  // bookmark can be made.
  std::optional<QUrl> add(const QUrl &url);
  // Every stored root, in stored order, with access started, whether or not
  // its folder is there now (which the folder model tells); a bookmark that
  // is no record of ours is skipped and stays stored.
  QList<QUrl> resolveRoots();
  // Stops access and drops every bookmark of the path; writes the list even
  // when nothing matched.
  void remove(const QUrl &url);
  void releaseAll();

  // The recent items: `recordRecent` puts the item first, keeping at most
  // `cap`; `recentURLs` drops dead entries for good.
  void recordRecent(const QUrl &url, int cap);
  QList<QUrl> recentURLs();
  std::optional<QUrl> beginAccessForRecent(const QUrl &url);
  // Stores an empty list; the key stays.
  void clearRecent();

 private:
  bool beginAccess(const QUrl &standardUrl);
  void endAccess(const QUrl &standardUrl);
  QList<QByteArray> readList() const;
  void writeList(const QList<QByteArray> &list);
  // Drops every stored bookmark that resolves to the URL's path.
  static void removeSameItem(QList<QByteArray> &list, const QUrl &standardUrl);

  shell::AppDefaults &defaults_;
  const Policy policy_;
  const QString key_;
  std::unique_ptr<BookmarkAccess> access_;
  QSet<QUrl> accessed_;
};

}  // namespace vornel::library
