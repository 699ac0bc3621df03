/*
 * Gathers what identifies an open file, compares a recorded identity with a present one, and
 * writes birth times as text and reads them back. Only a failed fstat leaves a file without an
 * identity; a file system identity or birth time that cannot be had is left empty, and the
 * comparison allows for that.
 */
#include "base/photo_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <charconv>
#include <cstdio>
#include <cstring>

namespace vornel::files {

namespace {

// The file system's own identity, where it has one: a zero one (tmpfs,
// FUSE, and others) tells nothing.
std::optional<std::uint64_t> file_system_of(int file) {
  struct statfs status {};
  if (::fstatfs(file, &status) != 0) return std::nullopt;
  int halves[2] = {};
  std::memcpy(halves, &status.f_fsid, sizeof halves);
  // Each half goes through an unsigned 32-bit type, since a negative low half widened directly
  // would overwrite the high one: 1 and -1 give 0x00000001ffffffff.
  const std::uint64_t identity =
      (std::uint64_t{static_cast<std::uint32_t>(halves[0])} << 32) | static_cast<std::uint32_t>(halves[1]);
  if (identity == 0) return std::nullopt;
  return identity;
}

constexpr std::string_view unknown_birth = "unknown";
constexpr std::size_t nanosecond_digits = 9;

}  // namespace

std::string birth_time_text(const std::optional<BirthTime> &born) {
  if (!born) return std::string(unknown_birth);
  char nanoseconds[16];
  // The zeros matter: 12 seconds and 5 nanoseconds become "12.000000005", and parsed_birth_time
  // refuses a shorter fraction.
  std::snprintf(nanoseconds, sizeof nanoseconds, ".%09u", static_cast<unsigned>(born->nanoseconds));
  return std::to_string(born->seconds) + nanoseconds;
}

std::optional<std::optional<BirthTime>> parsed_birth_time(std::string_view text) {
  if (text == unknown_birth) return std::optional<BirthTime>();
  const std::size_t point = text.find('.');
  if (point == std::string_view::npos || text.size() - point - 1 != nanosecond_digits) return std::nullopt;
  BirthTime born;
  // Both numbers must use up their whole part, so "12x.000000005" and ".000000005" are refused.
  const auto [seconds_end, seconds_error] = std::from_chars(text.data(), text.data() + point, born.seconds);
  const auto [end, error] = std::from_chars(text.data() + point + 1, text.data() + text.size(), born.nanoseconds);
  if (seconds_error != std::errc() || seconds_end != text.data() + point || error != std::errc() ||
      end != text.data() + text.size() || born.nanoseconds >= 1000000000)
    return std::nullopt;
  return std::optional<BirthTime>(born);
}

std::optional<BirthTime> birth_time(int file) {
  struct statx status {};
  // statx may succeed without a birth time; the returned mask tells whether the field was filled.
  if (::statx(file, "", AT_EMPTY_PATH, STATX_BTIME, &status) != 0 || (status.stx_mask & STATX_BTIME) == 0)
    return std::nullopt;
  return BirthTime{status.stx_btime.tv_sec, status.stx_btime.tv_nsec};
}

std::optional<PhotoIdentity> identity_of(int file) {
  struct stat status {};
  if (::fstat(file, &status) != 0) return std::nullopt;
  return PhotoIdentity{status.st_dev, file_system_of(file), status.st_ino, status.st_uid, birth_time(file)};
}

std::optional<const char *> why_not_same_file(const PhotoIdentity &recorded, const PhotoIdentity &now) {
  // A disk mounted anew as device 52 instead of 40 still matches when both file system identities
  // are known and equal.
  const bool same_file_system =
      recorded.file_system && now.file_system ? recorded.file_system == now.file_system : recorded.device == now.device;
  if (!same_file_system || recorded.inode != now.inode) return "its photo is another file now";
  if (recorded.owner != now.owner) return "its photo has another owner than it had: another file may have its number";
  // A record without a birth time skips this test, but a recorded one does not match a file whose
  // birth time is now unknown.
  if (recorded.born && recorded.born != now.born)
    return "its photo was made after the backup was taken: another file has its number";
  return std::nullopt;
}

}  // namespace vornel::files
