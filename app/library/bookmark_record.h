#pragma once

#include <QByteArray>
#include <QUrl>

#include <optional>

namespace vornel::library {

// A file or folder the user chose, kept across launches as a small versioned
// record of its standard path. Linux grants access by permissions alone, so
// the record carries no access token, and a record is never stale: it names
// its path for good, whether or not anything is there now.
namespace BookmarkRecord {

// The file URL of the absolute, cleaned path; "." and ".." are resolved,
// symbolic links kept.
QUrl standardized(const QUrl &url);

// The record of a standardized URL; nothing when the path cannot be examined.
std::optional<QByteArray> make(const QUrl &standardUrl);

// The standardized URL the record names, there or not (a disk not mounted,
// a folder renamed away); nothing when the bytes are no record of ours.
std::optional<QUrl> read(const QByteArray &bytes);

// What `read` answers, while something exists at its path.
std::optional<QUrl> resolve(const QByteArray &bytes);

}  // namespace BookmarkRecord

}  // namespace vornel::library
