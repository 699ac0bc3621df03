/*
 * Fills a `FileStamp` from one statx call, converting its timestamps to UTC at millisecond
 * precision.
 */
#include "library/file_stamp.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

namespace vornel::library {

namespace {

QDateTime utcTime(const struct statx_timestamp &time) {
  return QDateTime::fromMSecsSinceEpoch(time.tv_sec * 1000 + time.tv_nsec / 1000000, Qt::UTC);
}

}  // namespace

std::optional<FileStamp> fileStamp(const QString &path) {
  struct statx info {};
  if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_STATX_SYNC_AS_STAT,
              STATX_SIZE | STATX_MTIME | STATX_BTIME, &info) != 0)
    return std::nullopt;
  FileStamp stamp;
  stamp.size = qint64(info.stx_size);
  if (info.stx_mask & STATX_MTIME) stamp.modified = utcTime(info.stx_mtime);
  // The mask tells which fields were really filled in; without this bit `born` stays invalid
  // instead of showing 1970.
  if (info.stx_mask & STATX_BTIME) stamp.born = utcTime(info.stx_btime);
  return stamp;
}

}  // namespace vornel::library
