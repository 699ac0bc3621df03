/*
 * Settling runs on the caller's descriptor where the name leads to it, else on a second one opened
 * by that name and locked without waiting. On that second path, a refusal reaches the caller only
 * once both files' bytes compare equal.
 */
#include "base/through_its_name.h"

#include "base/backup_record.h"
#include "base/cut_short_judgement.h"
#include "base/file_writing.h"
#include "base/leftover_backups.h"
#include "base/photo_lock.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>

namespace vornel::files {

SettleOutcome settle_through_its_name(const std::string &photo, int file,
                                      const std::function<SettleOutcome(int photo_file)> &settle) {
  if (names_file(photo, file)) return settle(file);
  const Descriptor named(open_photo(photo));
  if (named.fd < 0) return {};
  if (!lock_photo(named.fd, std::chrono::milliseconds{0})) return {false, EBUSY};
  const SettleOutcome outcome = settle(named.fd);
  if (outcome.answer != 0 && !same_bytes(named.fd, file)) return {};
  return outcome;
}

bool same_bytes(int one, int other) {
  struct stat one_status {};
  struct stat other_status {};
  // Sizes are compared first, so files of different lengths are never hashed.
  return ::fstat(one, &one_status) == 0 && ::fstat(other, &other_status) == 0 &&
         one_status.st_size == other_status.st_size && bytes_hash(one, 0) == bytes_hash(other, 0);
}

}  // namespace vornel::files
