#include "base/rewrite_mark.h"

#include "base/backup_key.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>

namespace vornel::files {

namespace {

constexpr const char *mark_name = "user.vornel.rewrite";
// The first line says how the new bytes are proved.
constexpr std::string_view first_line_by_bytes = "Vornel rewrite 1\n";
constexpr std::string_view first_line_by_blocks = "Vornel rewrite 2\n";
constexpr std::string_view old_label = "old: ";
constexpr std::string_view new_label = "new: ";
constexpr std::string_view backup_label = "backup: ";
// Far more than a path and two hashes take; a longer value is nobody's mark.
constexpr std::size_t longest_mark = 1 << 16;

std::string whole_line(std::string_view label, const WholeBytes &bytes) {
  return std::string(label) + std::to_string(static_cast<long long>(bytes.size)) + " " +
         hex_text(bytes.hash.data(), bytes.hash.size()) + "\n";
}

// Reads "<label><size> <hash>\n" at the start of `text`, and moves past it.
std::optional<WholeBytes> parsed_whole(std::string_view &text, std::string_view label) {
  const std::size_t end = text.find('\n');
  if (end == std::string_view::npos || !text.starts_with(label)) return std::nullopt;
  const std::string_view line = text.substr(label.size(), end - label.size());
  text.remove_prefix(end + 1);
  const std::size_t space = line.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  WholeBytes bytes;
  long long size = -1;
  const auto [size_end, size_error] = std::from_chars(line.data(), line.data() + space, size);
  const std::optional<BytesHash> hash = hash_from_hex(line.substr(space + 1));
  if (size_error != std::errc() || size_end != line.data() + space || size < 0 || !hash) return std::nullopt;
  bytes.size = static_cast<off_t>(size);
  bytes.hash = *hash;
  return bytes;
}

// The hash of the bytes `file` holds, taken as `hashed` says.
std::optional<BytesHash> hash_held(int file, Hashed hashed) {
  if (hashed == Hashed::bytes) return bytes_hash(file, 0);
  const std::optional<BlockHashes> hashes = block_hashes(file);
  const std::optional<WholeBytes> proof = hashes ? blocks_proof(hashes->size, hashes->blocks) : std::nullopt;
  if (!proof) return std::nullopt;
  return proof->hash;
}

}  // namespace

std::optional<WholeBytes> blocks_proof(off_t size, const std::vector<std::uint64_t> &blocks) {
  std::string bytes;
  bytes.reserve(8 * (blocks.size() + 1));
  const auto append = [&bytes](std::uint64_t value) {
    for (int shift = 0; shift < 64; shift += 8) bytes.push_back(static_cast<char>(value >> shift));
  };
  append(static_cast<std::uint64_t>(size));
  for (const std::uint64_t block : blocks) append(block);
  const std::optional<BytesHash> hash = sha256_of(bytes);
  // Only a failure to allocate fails a digest of bytes in memory.
  if (!hash) {
    errno = ENOMEM;
    return std::nullopt;
  }
  return WholeBytes{size, *hash, Hashed::blocks};
}

std::string mark_text(const RewriteMark &mark) {
  // Whichever folder the next writer works in.
  const std::string backup = std::filesystem::absolute(mark.backup).lexically_normal().string();
  const std::string_view first_line =
      mark.new_bytes.hashed == Hashed::blocks ? first_line_by_blocks : first_line_by_bytes;
  return std::string(first_line) + whole_line(old_label, mark.old_bytes) + whole_line(new_label, mark.new_bytes) +
         std::string(backup_label) + backup;
}

Marking mark_rewrite(int file, const RewriteMark &mark) {
  const std::string text = mark_text(mark);
  if (::fsetxattr(file, mark_name, text.data(), text.size(), 0) != 0)
    // A file system without extended attributes, or a file with no room
    // left for one more: the journal alone finds the backup.
    return errno == ENOTSUP || errno == ENOSPC || errno == E2BIG || errno == ERANGE || errno == EDQUOT
               ? Marking::unmarked
               : Marking::failed;
  return ::fsync(file) == 0 ? Marking::marked : Marking::failed;
}

bool unmarked(int file) { return ::fgetxattr(file, mark_name, nullptr, 0) < 0 && errno == ENODATA; }

bool surely_unmarked(const std::string &path) {
  // A file of another type than a regular file or a folder has no room for
  // a user's attribute: ENODATA too.
  return ::getxattr(path.c_str(), mark_name, nullptr, 0) < 0 && (errno == ENODATA || errno == ENOTSUP);
}

std::optional<std::string> rewrite_mark_text(int file) {
  // Asked first, so that a file without a mark, as most are, costs one call.
  const ssize_t size = ::fgetxattr(file, mark_name, nullptr, 0);
  if (size < 0) return std::nullopt;
  std::string text(std::min(static_cast<std::size_t>(size), longest_mark), '\0');
  const ssize_t length = ::fgetxattr(file, mark_name, text.data(), text.size());
  // A value longer than any mark (ERANGE) is there all the same.
  if (length < 0 && errno != ERANGE) return std::nullopt;
  text.resize(length < 0 ? 0 : static_cast<std::size_t>(length));
  return text;
}

std::optional<RewriteMark> parsed_rewrite_mark(std::string_view text) {
  const bool by_blocks = text.starts_with(first_line_by_blocks);
  if (!by_blocks && !text.starts_with(first_line_by_bytes)) return std::nullopt;
  text.remove_prefix((by_blocks ? first_line_by_blocks : first_line_by_bytes).size());
  RewriteMark mark;
  const std::optional<WholeBytes> old_bytes = parsed_whole(text, old_label);
  const std::optional<WholeBytes> new_bytes = old_bytes ? parsed_whole(text, new_label) : std::nullopt;
  if (!new_bytes || !text.starts_with(backup_label)) return std::nullopt;
  mark.old_bytes = *old_bytes;
  mark.new_bytes = *new_bytes;
  mark.new_bytes.hashed = by_blocks ? Hashed::blocks : Hashed::bytes;
  mark.backup = std::string(text.substr(backup_label.size()));
  if (!mark.backup.starts_with('/') || mark.backup.find('\0') != std::string::npos) return std::nullopt;
  return mark;
}

bool holds_whole(int file, const WholeBytes &bytes) {
  struct stat status {};
  return ::fstat(file, &status) == 0 && status.st_size == bytes.size && hash_held(file, bytes.hashed) == bytes.hash;
}

void clear_rewrite_mark(int file) { ::fremovexattr(file, mark_name); }

bool is_rewrite_mark(std::string_view attribute) { return attribute == mark_name; }

}  // namespace vornel::files
