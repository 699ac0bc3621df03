#include "files/mark_write.h"

#include "base/file_replacement.h"

#include <cerrno>

namespace vornel::bridge {

namespace {

struct Refusal {
  int answer;
  MarkWriteFailure failure;
};

// The writer's refusals, each a failure of its own, which the writer words
// (files::refusal_text). It refuses a file the user may not write with
// EACCES, and a folder that takes no new file with EPERM.
constexpr Refusal writerRefusals[] = {
    {EACCES, MarkWriteFailure::fileNotWritable},
    {EPERM, MarkWriteFailure::noPermission},
    // Another writer holds the file, or another program.
    {EBUSY, MarkWriteFailure::busy},
    {ETXTBSY, MarkWriteFailure::heldByAnotherProgram},
    // A rewrite in place of the file was cut short, and its backup stays.
    {EUCLEAN, MarkWriteFailure::cutShort},
    {EOWNERDEAD, MarkWriteFailure::cutShortByAnotherUser},
    {ENOTRECOVERABLE, MarkWriteFailure::cutShortForGood},
    {EBADE, MarkWriteFailure::backupUnusable},
    {files::data_folder_full, MarkWriteFailure::homeFull},
    {files::data_folder_refused, MarkWriteFailure::dataFolderRefused},
};

}  // namespace

MarkWriteFailure markWriteFailureFromErrno(int error) {
  for (const Refusal &refusal : writerRefusals)
    if (refusal.answer == error) return refusal.failure;
  switch (error) {
    case EROFS: return MarkWriteFailure::noPermission;
    case ENOSPC:
    case EDQUOT:
    // The file system, or the process's limit, takes no file that large.
    case EFBIG: return MarkWriteFailure::noSpace;
    // Given up as the program quit (abandonFileWrites).
    case ECANCELED: return MarkWriteFailure::abandoned;
    case EOVERFLOW: return MarkWriteFailure::tooLarge;
    default: return MarkWriteFailure::other;
  }
}

std::optional<int> writerRefusal(MarkWriteFailure failure) {
  for (const Refusal &refusal : writerRefusals)
    if (refusal.failure == failure) return refusal.answer;
  return std::nullopt;
}

}  // namespace vornel::bridge
