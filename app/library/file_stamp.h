#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace vornel::library {

// What a scan keys its cached reads on, from one system call. The times are
// in UTC: converting every file's times to local time made the time-zone
// lookup the largest cost of a rescan.
struct FileStamp {
  qint64 size = 0;
  QDateTime modified;  // invalid when the file system keeps none
  QDateTime born;      // likewise
};

// Nothing when the file cannot be looked at (it vanished, or no access);
// links are followed.
std::optional<FileStamp> fileStamp(const QString &path);

}  // namespace vornel::library
