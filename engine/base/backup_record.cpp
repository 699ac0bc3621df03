#include "base/backup_record.h"

#include "base/file_writing.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string_view>

namespace vornel::files {

namespace {

constexpr std::string_view first_line = "Vornel backup 3\n";
constexpr std::string_view new_blocks_label = "new blocks: ";
constexpr std::string_view new_past_old_label = "new past old: ";
constexpr std::string_view old_bytes_label = "old bytes: ";
constexpr const char *born_label = "born: ";
constexpr std::string_view check_label = "check: ";
constexpr std::string_view record_end = "\n\n";
constexpr std::size_t hash_digits = 16;
constexpr std::size_t check_digits = 64;
constexpr std::string_view hex_digits = "0123456789abcdef";
// Blocks are compared a run at a time.
constexpr std::size_t run_blocks = 256;
// A record is looked for a smaller run at a time: most are far shorter.
constexpr std::size_t record_run = std::size_t{1} << 16;

std::uint64_t turned(std::uint64_t value, int by) { return (value << by) | (value >> (64 - by)); }

// Tells blocks apart; no secret is needed here: the record that holds these
// hashes is signed, and whoever else may write the file could write any
// bytes into it anyway.
std::uint64_t block_hash(const unsigned char *bytes, std::size_t size) {
  constexpr std::uint64_t k1 = 0x9E3779B185EBCA87ULL;
  constexpr std::uint64_t k2 = 0xC2B2AE3D27D4EB4FULL;
  constexpr std::uint64_t k3 = 0x165667B19E3779F9ULL;
  std::uint64_t hash = k3 ^ size;
  std::size_t at = 0;
  for (; at + 8 <= size; at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes + at, 8);
    hash ^= turned(word * k2, 31) * k1;
    hash = turned(hash, 27) * k1 + k3;
  }
  for (; at < size; ++at) hash = turned(hash ^ (bytes[at] * k3), 11) * k1;
  hash ^= hash >> 33;
  hash *= 0xff51afd7ed558ccdULL;
  hash ^= hash >> 33;
  hash *= 0xc4ceb9fe1a85ec53ULL;
  return hash ^ (hash >> 33);
}

void append_hex(std::string &text, std::uint64_t value) {
  for (int shift = 60; shift >= 0; shift -= 4) text += hex_digits[(value >> shift) & 0xf];
}

std::optional<std::uint64_t> hex_value(std::string_view digits) {
  std::uint64_t value = 0;
  if (digits.size() != hash_digits) return std::nullopt;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// Reads `size` bytes at `at` unless the file ends first: the count, or -1.
ssize_t read_run(int file, unsigned char *bytes, std::size_t size, off_t at) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t some = read_some(file, bytes + got, size - got, at + static_cast<off_t>(got));
    if (some < 0) return -1;
    if (some == 0) break;
    got += static_cast<std::size_t>(some);
  }
  return static_cast<ssize_t>(got);
}

// The record's lines, read one after another.
class RecordLines {
 public:
  explicit RecordLines(std::string_view text) : text_(text) {}
  std::size_t at() const { return at_; }

  // The rest of the next line after `label`; nothing when it is not next.
  std::optional<std::string_view> line(std::string_view label) {
    const std::size_t end = text_.find('\n', at_);
    if (end == std::string_view::npos || text_.compare(at_, label.size(), label) != 0) return std::nullopt;
    const std::string_view rest = text_.substr(at_ + label.size(), end - at_ - label.size());
    at_ = end + 1;
    return rest;
  }

  template <typename Number>
  std::optional<Number> number(std::string_view label) {
    const std::optional<std::string_view> digits = line(label);
    Number value{};
    if (!digits || digits->empty()) return std::nullopt;
    const auto [end, error] = std::from_chars(digits->data(), digits->data() + digits->size(), value);
    if (error != std::errc() || end != digits->data() + digits->size() || value < 0) return std::nullopt;
    return value;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

std::string escaped_line(std::string_view name) {
  std::string text;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f && byte != '%') {
      text += c;
      continue;
    }
    text += '%';
    text += hex_digits[byte >> 4];
    text += hex_digits[byte & 0xf];
  }
  return text;
}

std::optional<std::string> unescaped_line(std::string_view text) {
  std::string name;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '%') {
      name += text[at];
      continue;
    }
    unsigned value = 0;
    if (at + 2 >= text.size()) return std::nullopt;
    const auto [end, error] = std::from_chars(text.data() + at + 1, text.data() + at + 3, value, 16);
    if (error != std::errc() || end != text.data() + at + 3) return std::nullopt;
    name += static_cast<char>(value);
    at += 2;
  }
  return name;
}

namespace {

// A file's name in its folder, as a record names it.
std::optional<std::string> unescaped_name(std::string_view text) {
  std::optional<std::string> name = unescaped_line(text);
  if (!name || name->empty() || *name == "." || *name == ".." || name->find('/') != std::string::npos ||
      name->find('\0') != std::string::npos)
    return std::nullopt;
  return name;
}

std::size_t blocks_in(off_t size) {
  return static_cast<std::size_t>(size / backup_block + (size % backup_block != 0 ? 1 : 0));
}

// Whose the file was and when it was made: false when the lines are not
// there as written.
bool parsed_identity(RecordLines &lines, BackupRecord &record) {
  const auto owner = lines.number<unsigned long long>("owner: ");
  const std::optional<std::string_view> born = lines.line(born_label);
  if (!owner || *owner > std::numeric_limits<uid_t>::max() || !born) return false;
  record.owner = static_cast<uid_t>(*owner);
  const std::optional<std::optional<BirthTime>> birth = parsed_birth_time(*born);
  if (!birth) return false;
  record.born = *birth;
  return true;
}

// The record's lines up to its block hashes: false when they are not
// there as written.
bool parsed_head(RecordLines &lines, BackupRecord &record) {
  const std::optional<std::string_view> name = lines.line("file: ");
  const std::optional<std::string> file_name = name ? unescaped_name(*name) : std::nullopt;
  const auto device = lines.number<unsigned long long>("device: ");
  const auto inode = lines.number<unsigned long long>("inode: ");
  if (!file_name || !device || !inode || !parsed_identity(lines, record)) return false;
  const auto old_size = lines.number<long long>("old size: ");
  const std::optional<std::string_view> old_hash_digits = lines.line(old_bytes_label);
  const std::optional<BytesHash> old_hash = old_hash_digits ? hash_from_hex(*old_hash_digits) : std::nullopt;
  const auto new_size = lines.number<long long>("new size: ");
  if (!old_size || !old_hash || !new_size) return false;
  record.file_name = *file_name;
  record.device = static_cast<dev_t>(*device);
  record.inode = static_cast<ino_t>(*inode);
  record.old_size = static_cast<off_t>(*old_size);
  record.old_hash = *old_hash;
  record.new_size = static_cast<off_t>(*new_size);
  return true;
}

// The fields of `text`, a record's lines up to its check, which is found
// right: nothing when they are not all there as written.
std::optional<BackupRecord> parsed_record(std::string_view text) {
  if (!text.starts_with(first_line)) return std::nullopt;
  RecordLines lines(text.substr(first_line.size()));
  BackupRecord record;
  if (!parsed_head(lines, record)) return std::nullopt;
  const std::optional<std::string_view> hashes = lines.line(new_blocks_label);
  if (!hashes || hashes->size() % hash_digits != 0 || hashes->size() / hash_digits != blocks_in(record.new_size))
    return std::nullopt;
  for (std::size_t at = 0; at < hashes->size(); at += hash_digits) {
    const std::optional<std::uint64_t> hash = hex_value(hashes->substr(at, hash_digits));
    if (!hash) return std::nullopt;
    record.new_blocks.push_back(*hash);
  }
  const std::optional<std::string_view> past_old = lines.line(new_past_old_label);
  const std::optional<std::uint64_t> past_old_hash = past_old ? hex_value(*past_old) : std::nullopt;
  if (!past_old_hash || first_line.size() + lines.at() != text.size()) return std::nullopt;
  record.new_past_old = *past_old_hash;
  return record;
}

// The record `backup` begins with, up to the empty line that ends it (the
// first: no line of a record is empty, nor holds a line feed); nothing when
// none ends within `size`, the backup's size, or backup_record_limit, or
// when the backup does not begin as a record does.
std::optional<std::string> record_text(int backup, off_t size) {
  const std::size_t limit = std::min(backup_record_limit, static_cast<std::size_t>(size));
  std::string text;
  while (text.size() < limit) {
    const std::size_t looked = text.size() < record_end.size() ? 0 : text.size() - record_end.size() + 1;
    const std::size_t more = std::min(record_run, limit - text.size());
    text.resize(text.size() + more);
    const ssize_t got = read_run(backup, reinterpret_cast<unsigned char *>(text.data()) + text.size() - more, more,
                                 static_cast<off_t>(text.size() - more));
    if (got != static_cast<ssize_t>(more) || !text.starts_with(first_line)) return std::nullopt;
    if (const std::size_t end = text.find(record_end, looked); end != std::string::npos) {
      text.resize(end + record_end.size());
      return text;
    }
  }
  return std::nullopt;
}

// The part of `text`, a whole record, that its check covers, when `key`
// signed it: the check is the last line but the empty one.
std::optional<std::string_view> signed_lines(std::string_view text, const BackupKey &key) {
  const std::size_t check_line = check_label.size() + check_digits + 1;
  if (text.size() < first_line.size() + check_line + 1) return std::nullopt;
  const std::string_view lines = text.substr(0, text.size() - check_line - 1);
  const std::string_view check = text.substr(lines.size(), check_line - 1);
  if (!lines.ends_with('\n') || !check.starts_with(check_label) ||
      !same_check(check.substr(check_label.size()), keyed_check(key, lines)))
    return std::nullopt;
  return lines;
}

// A block of the file, and the old bytes at its place.
struct Block {
  const unsigned char *bytes;
  const unsigned char *old;
  off_t at;
  off_t file_size;
};

// What one block of the file holds: its old bytes, its new ones (or both,
// where they are alike), or, where the old and new sizes end inside it, the
// one up to that end and the other after it.
struct BlockHolds {
  bool old_bytes = false;
  bool new_bytes = false;
  bool mixed = false;
};

BlockHolds what_block_holds(const BackupRecord &record, const Block &block) {
  const auto length_at = [&block](off_t total) { return std::clamp<off_t>(total - block.at, 0, backup_block); };
  const off_t length = length_at(block.file_size);
  const off_t old_length = length_at(record.old_size);
  const off_t new_length = length_at(record.new_size);
  const std::size_t index = static_cast<std::size_t>(block.at / backup_block);
  const auto new_for = [&](off_t bytes) {
    return index < record.new_blocks.size() &&
           block_hash(block.bytes, static_cast<std::size_t>(bytes)) == record.new_blocks[index];
  };
  const auto old_for = [&](off_t from, off_t to) {
    return std::memcmp(block.bytes + from, block.old + from, static_cast<std::size_t>(to - from)) == 0;
  };
  BlockHolds holds;
  holds.old_bytes = length == old_length && old_for(0, length);
  holds.new_bytes = length == new_length && new_for(length);
  if (holds.old_bytes || holds.new_bytes) return holds;
  // The last block of fewer new bytes, before the file is cut to them.
  const bool new_over_old = new_length > 0 && new_length < length && length == old_length && new_for(new_length) &&
                            old_for(new_length, length);
  // The last block of fewer old bytes put back, before the file is cut to them.
  const bool old_over_new =
      old_length > 0 && old_length < length && length == new_length && old_for(0, old_length) &&
      block_hash(block.bytes + old_length, static_cast<std::size_t>(length - old_length)) == record.new_past_old;
  holds.mixed = new_over_old || old_over_new;
  return holds;
}

}  // namespace

std::string backup_record_text(const BackupRecord &record, const BackupKey &key) {
  std::string text(first_line);
  text += "file: " + escaped_line(record.file_name) + "\n";
  text += "device: " + std::to_string(static_cast<unsigned long long>(record.device)) + "\n";
  text += "inode: " + std::to_string(static_cast<unsigned long long>(record.inode)) + "\n";
  text += "owner: " + std::to_string(static_cast<unsigned long long>(record.owner)) + "\n";
  text += born_label + birth_time_text(record.born) + "\n";
  char old_size[32];
  std::snprintf(old_size, sizeof old_size, "%020lld", static_cast<long long>(record.old_size));
  text += "old size: " + std::string(old_size) + "\n";
  text += old_bytes_label;
  text += hex_text(record.old_hash.data(), record.old_hash.size());
  text += "\n";
  text += "new size: " + std::to_string(static_cast<long long>(record.new_size)) + "\n";
  text += new_blocks_label;
  for (const std::uint64_t hash : record.new_blocks) append_hex(text, hash);
  text += "\n";
  text += new_past_old_label;
  append_hex(text, record.new_past_old);
  text += "\n";
  const std::string check = keyed_check(key, text);
  text += check_label;
  text += check;
  return text += "\n\n";
}

std::optional<BytesHash> hash_from_hex(std::string_view digits) {
  BytesHash hash{};
  if (digits.size() != 2 * hash.size()) return std::nullopt;
  for (std::size_t at = 0; at < hash.size(); ++at) {
    const auto [end, error] = std::from_chars(digits.data() + 2 * at, digits.data() + 2 * at + 2, hash[at], 16);
    if (error != std::errc() || end != digits.data() + 2 * at + 2) return std::nullopt;
  }
  return hash;
}

std::optional<std::uint64_t> hash_to_block_end(int file, off_t from) {
  std::vector<unsigned char> block(static_cast<std::size_t>(backup_block - from % backup_block));
  const ssize_t got = read_run(file, block.data(), block.size(), from);
  if (got < 0) return std::nullopt;
  return block_hash(block.data(), static_cast<std::size_t>(got));
}

namespace {

// The SHA-256 of bytes handed to it a run at a time.
class Sha256 {
 public:
  Sha256() : context_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
    if (context_ && EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1) context_.reset();
  }

  // false once any run could not be taken.
  bool add(std::string_view bytes) {
    if (context_ && EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()) != 1) context_.reset();
    return context_ != nullptr;
  }

  std::optional<BytesHash> hash() {
    BytesHash hash{};
    unsigned int length = 0;
    if (!context_ || EVP_DigestFinal_ex(context_.get(), hash.data(), &length) != 1 || length != hash.size())
      return std::nullopt;
    return hash;
  }

 private:
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context_;
};

// Reads `file` from `from` to its end, a run of whole blocks at a time
// (only the last may be short), handing each run to `read`; false when they
// cannot be read, or `read` refuses a run.
bool read_runs(int file, off_t from, const std::function<bool(std::string_view run)> &read) {
  std::vector<unsigned char> run(run_blocks * backup_block);
  for (off_t at = from;;) {
    const ssize_t got = read_run(file, run.data(), run.size(), at);
    if (got < 0 || !read({reinterpret_cast<const char *>(run.data()), static_cast<std::size_t>(got)})) return false;
    if (got < static_cast<ssize_t>(run.size())) return true;
    at += got;
  }
}

}  // namespace

std::optional<BytesHash> sha256_of(std::string_view bytes) {
  Sha256 hashing;
  hashing.add(bytes);
  return hashing.hash();
}

std::optional<BytesHash> bytes_hash(int file, off_t from) {
  Sha256 hashing;
  if (!read_runs(file, from, [&hashing](std::string_view run) { return hashing.add(run); })) return std::nullopt;
  return hashing.hash();
}

std::optional<HashedCopy> copy_hashed(int from, int to, off_t to_at) {
  Sha256 hashing;
  // A chunk the hash could not take fails it at the end, not the copy.
  const off_t copied = copy_bytes(from, 0, to, to_at, [&hashing](std::string_view chunk) {
    hashing.add(chunk);
    return true;
  });
  if (copied < 0) return std::nullopt;
  const std::optional<BytesHash> hash = hashing.hash();
  if (!hash) {
    errno = EIO;
    return std::nullopt;
  }
  return HashedCopy{copied, *hash};
}

std::optional<BlockHashes> block_hashes(int file) {
  BlockHashes hashes;
  const bool read = read_runs(file, 0, [&hashes](std::string_view run) {
    constexpr auto block_size = static_cast<std::size_t>(backup_block);
    const auto *bytes = reinterpret_cast<const unsigned char *>(run.data());
    for (std::size_t block = 0; block < run.size(); block += block_size)
      hashes.blocks.push_back(block_hash(bytes + block, std::min(block_size, run.size() - block)));
    hashes.size += static_cast<off_t>(run.size());
    return true;
  });
  if (!read) return std::nullopt;
  return hashes;
}

std::optional<ReadBackup> read_backup(int backup, const BackupKey &key, RecordFault *fault) {
  const auto none = [fault](RecordFault why) {
    if (fault != nullptr) *fault = why;
    return std::nullopt;
  };
  struct stat status {};
  if (::fstat(backup, &status) != 0) return none(RecordFault::not_signed);
  const std::optional<std::string> text = record_text(backup, status.st_size);
  const std::optional<std::string_view> lines = text ? signed_lines(*text, key) : std::nullopt;
  if (!lines) return none(RecordFault::not_signed);
  std::optional<BackupRecord> record = parsed_record(*lines);
  if (!record) return none(RecordFault::malformed);
  // Compared without adding to the old size, which may be anything.
  if (record->old_size != status.st_size - static_cast<off_t>(text->size())) return none(RecordFault::not_whole);
  return ReadBackup{std::move(*record), static_cast<off_t>(text->size())};
}

const char *record_fault_text(RecordFault fault) {
  switch (fault) {
    case RecordFault::not_signed: break;
    case RecordFault::malformed:
      return "its record carries this user's signature but is not one as Vornel writes them, so it is not used";
    case RecordFault::not_whole: return "it holds fewer or more old bytes than its record says";
  }
  return "it does not carry a record this user's Vornel signed";
}

SizesCutShort sizes_cut_short(off_t old_size, off_t new_size) {
  return {std::min(old_size, new_size), std::max(old_size, new_size)};
}

Holds what_file_holds(int file, int backup, const ReadBackup &read) {
  const BackupRecord &record = read.record;
  struct stat status {};
  if (::fstat(file, &status) != 0) return Holds::something_else;
  const off_t size = status.st_size;
  if (!sizes_cut_short(record.old_size, record.new_size).hold(size)) return Holds::something_else;
  bool all_old = size == record.old_size;
  bool all_new = size == record.new_size;
  std::vector<unsigned char> held(run_blocks * backup_block);
  std::vector<unsigned char> old(held.size());
  for (off_t run = 0; run < size; run += static_cast<off_t>(held.size())) {
    if (read_run(file, held.data(), held.size(), run) < 0 ||
        read_run(backup, old.data(), old.size(), read.old_bytes_at + run) < 0)
      return Holds::something_else;
    for (off_t at = run; at < std::min<off_t>(size, run + static_cast<off_t>(held.size())); at += backup_block) {
      const BlockHolds block = what_block_holds(record, {held.data() + (at - run), old.data() + (at - run), at, size});
      if (!block.old_bytes && !block.new_bytes && !block.mixed) return Holds::something_else;
      all_old = all_old && block.old_bytes;
      all_new = all_new && block.new_bytes;
    }
  }
  if (all_new) return Holds::new_bytes;
  if (all_old) return Holds::old_bytes;
  return Holds::mixed;
}

}  // namespace vornel::files
