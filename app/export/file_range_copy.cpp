/*
 * Copies a byte range with copy_file_range and, where that call is refused, carries on with a
 * pread and pwrite loop. Both loops pass explicit offsets, which keeps the descriptors' own
 * positions still. A failure midway leaves the bytes already written in the target.
 */
#include "export/file_range_copy.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace vornel::exporting {

namespace {

// Through this process's memory, for file systems that refuse the kernel copy.
bool copyThroughBuffer(int sourceFd, qint64 sourceOffset, int targetFd, qint64 targetOffset, qint64 length) {
  std::vector<char> buffer(std::size_t{1} << 20);
  while (length > 0) {
    const auto want = static_cast<std::size_t>(std::min<qint64>(length, qint64(buffer.size())));
    const ssize_t got = ::pread(sourceFd, buffer.data(), want, sourceOffset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    // pwrite may take fewer bytes than asked, so the rest of the block is offered again.
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::pwrite(targetFd, buffer.data() + done, std::size_t(got - done), targetOffset + done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      done += put;
    }
    sourceOffset += got;
    targetOffset += got;
    length -= got;
  }
  return true;
}

}  // namespace

bool copyFileRange(int sourceFd, qint64 sourceOffset, int targetFd, qint64 targetOffset, qint64 length) {
  loff_t from = sourceOffset;
  loff_t to = targetOffset;
  while (length > 0) {
    const ssize_t copied = ::copy_file_range(sourceFd, &from, targetFd, &to, std::size_t(length), 0);
    if (copied < 0 && errno == EINTR) continue;
    // The kernel advances `from` and `to`, and `length` holds what is left, so the fallback
    // resumes there: after 3 of 10 bytes it copies the last 7.
    if (copied < 0 && (errno == ENOSYS || errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP))
      return copyThroughBuffer(sourceFd, from, targetFd, to, length);
    if (copied <= 0) return false;  // an error, or the source ended early
    length -= copied;
  }
  return true;
}

}  // namespace vornel::exporting
