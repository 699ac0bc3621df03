#include "files/mark_write.h"

#include <cerrno>

namespace vornel::bridge {

MarkWriteFailure markWriteFailureFromErrno(int error) {
  switch (error) {
    // The writer refuses a file the user may not write with EACCES, and a
    // folder that takes no new file with EPERM.
    case EACCES: return MarkWriteFailure::fileNotWritable;
    case EPERM:
    case EROFS: return MarkWriteFailure::noPermission;
    case ENOSPC:
    case EDQUOT:
    // The file system, or the process's limit, takes no file that large.
    case EFBIG: return MarkWriteFailure::noSpace;
    // Given up as the program quit (abandonFileWrites).
    case ECANCELED: return MarkWriteFailure::abandoned;
    // Another writer holds the file, or another program (files::refusal_text).
    case EBUSY: return MarkWriteFailure::busy;
    case ETXTBSY: return MarkWriteFailure::heldByAnotherProgram;
    // A rewrite in place of the file was cut short, and its backup stays.
    case EUCLEAN: return MarkWriteFailure::cutShort;
    case EOWNERDEAD: return MarkWriteFailure::cutShortByAnotherUser;
    case EOVERFLOW: return MarkWriteFailure::tooLarge;
    default: return MarkWriteFailure::other;
  }
}

}  // namespace vornel::bridge
