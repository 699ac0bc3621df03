/*
 * Keeps a list of bookmarks in the settings and starts or stops access to the items they name.
 * Each change reads the whole stored list, edits the copy and writes it back, so no list is cached
 * between calls. Items are matched by the local path their bookmark resolves to, not by the
 * bookmark's bytes. The set of URLs with access started lives only in memory and is emptied by
 * releaseAll(), at the latest on destruction.
 */
#include "library/security_scoped_bookmarks.h"

#include "library/bookmark_record.h"
#include "basics/app_defaults.h"

#include <QVariantList>

namespace vornel::library {

const QString SecurityScopedBookmarks::defaultsKey = shell::AppStorageKeys::libraryBookmarks;

SecurityScopedBookmarks::SecurityScopedBookmarks(shell::AppDefaults &defaults, Policy policy, QString key,
                                                 std::unique_ptr<BookmarkAccess> access)
    : defaults_(defaults),
      policy_(policy),
      key_(std::move(key)),
      access_(access ? std::move(access) : std::make_unique<BookmarkAccess>()) {}

SecurityScopedBookmarks::~SecurityScopedBookmarks() { releaseAll(); }

std::optional<QUrl> SecurityScopedBookmarks::add(const QUrl &url) {
  const QUrl standard = BookmarkRecord::standardized(url);
  const std::optional<QByteArray> bookmark = BookmarkRecord::make(standard);
  if (!bookmark) return std::nullopt;
  // Access is tried before the policy is looked at, so it is started under either policy where it
  // can be. A refusal under requireSecurityScope leaves the stored list as it was.
  if (!beginAccess(standard) && policy_ == Policy::requireSecurityScope) return std::nullopt;
  QList<QByteArray> list = readList();
  // Dropping the earlier entry first keeps a root added twice from being listed twice, and moves
  // it to the end.
  removeSameItem(list, standard);
  list.append(*bookmark);
  writeList(list);
  return standard;
}

QList<QUrl> SecurityScopedBookmarks::resolveRoots() {
  QList<QUrl> roots;
  // A root that is not there now stays a root: its disk may be mounted, or
  // its folder renamed back, while the program runs.
  for (const QByteArray &bookmark : readList()) {
    const std::optional<QUrl> root = BookmarkRecord::read(bookmark);
    if (!root) continue;
    if (!beginAccess(*root) && policy_ == Policy::requireSecurityScope) continue;
    roots.append(*root);
  }
  return roots;
}

void SecurityScopedBookmarks::remove(const QUrl &url) {
  const QUrl standard = BookmarkRecord::standardized(url);
  endAccess(standard);
  QList<QByteArray> list = readList();
  removeSameItem(list, standard);
  writeList(list);
}

void SecurityScopedBookmarks::releaseAll() {
  for (const QUrl &url : std::as_const(accessed_)) access_->stop(url);
  // With the set emptied, a second call, such as the destructor's, stops nothing again.
  accessed_.clear();
}

void SecurityScopedBookmarks::recordRecent(const QUrl &url, int cap) {
  const QUrl standard = BookmarkRecord::standardized(url);
  const std::optional<QByteArray> bookmark = BookmarkRecord::make(standard);
  if (!bookmark) return;
  QList<QByteArray> list = readList();
  removeSameItem(list, standard);
  list.prepend(*bookmark);
  // With a cap of 10, an eleventh entry pushes out the last, which is the oldest. A negative cap
  // counts as 0 and empties the list.
  if (list.size() > cap) list.resize(std::max(cap, 0));
  writeList(list);
}

QList<QUrl> SecurityScopedBookmarks::recentURLs() {
  QList<QUrl> urls;
  QList<QByteArray> retained;
  const QList<QByteArray> list = readList();
  for (const QByteArray &bookmark : list) {
    const std::optional<QUrl> resolved = BookmarkRecord::resolve(bookmark);
    if (!resolved) continue;
    urls.append(*resolved);
    retained.append(bookmark);
  }
  // The settings are written only when an entry was dropped; otherwise reading the list leaves
  // them untouched.
  if (retained.size() != list.size()) writeList(retained);
  return urls;
}

std::optional<QUrl> SecurityScopedBookmarks::beginAccessForRecent(const QUrl &url) {
  const QUrl standard = BookmarkRecord::standardized(url);
  for (const QByteArray &bookmark : readList()) {
    const std::optional<QUrl> resolved = BookmarkRecord::resolve(bookmark);
    if (!resolved || resolved->toLocalFile() != standard.toLocalFile()) continue;
    // The first entry with this path decides: a refusal under requireSecurityScope ends the search
    // with no URL.
    if (beginAccess(*resolved) || policy_ == Policy::allowPlainFallback) return resolved;
    return std::nullopt;
  }
  if (policy_ == Policy::requireSecurityScope) return std::nullopt;
  return standard;
}

void SecurityScopedBookmarks::clearRecent() { writeList({}); }

bool SecurityScopedBookmarks::beginAccess(const QUrl &standardUrl) {
  // A URL already in the set is not started again, so one stop is enough however often it was
  // asked for.
  if (accessed_.contains(standardUrl)) return true;
  if (!access_->start(standardUrl)) return false;
  accessed_.insert(standardUrl);
  return true;
}

void SecurityScopedBookmarks::endAccess(const QUrl &standardUrl) {
  // Only a URL whose start succeeded is in the set, so a refused one is never stopped.
  if (accessed_.remove(standardUrl)) access_->stop(standardUrl);
}

QList<QByteArray> SecurityScopedBookmarks::readList() const {
  // Anything but a list of data counts as no list at all; the next write
  // replaces it.
  const QVariant stored = defaults_.object(key_);
  if (stored.metaType().id() != QMetaType::QVariantList) return {};
  QList<QByteArray> list;
  for (const QVariant &element : stored.toList()) {
    if (element.metaType().id() != QMetaType::QByteArray) return {};
    list.append(element.toByteArray());
  }
  return list;
}

void SecurityScopedBookmarks::writeList(const QList<QByteArray> &list) {
  QVariantList stored;
  stored.reserve(list.size());
  // Each element is stored as a QByteArray, the one element type readList() accepts.
  for (const QByteArray &bookmark : list) stored.append(bookmark);
  defaults_.setValue(key_, stored);
}

void SecurityScopedBookmarks::removeSameItem(QList<QByteArray> &list, const QUrl &standardUrl) {
  const QString path = standardUrl.toLocalFile();
  list.removeIf([&](const QByteArray &bookmark) {
    const std::optional<QUrl> resolved = BookmarkRecord::resolve(bookmark);
    return resolved && resolved->toLocalFile() == path;
  });
}

}  // namespace vornel::library
