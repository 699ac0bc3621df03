#include "base/rewrite_journal.h"

#include "base/backup_file.h"
#include "base/backup_key.h"
#include "base/backup_record.h"
#include "base/cut_short_judgement.h"
#include "base/data_folder.h"
#include "base/file_replacement.h"
#include "base/file_writing.h"
#include "base/private_file.h"
#include "base/writer_log.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <mutex>
#include <string_view>

namespace vornel::files {

namespace {

constexpr const char *journal_name = "rewrites";
// The first line of an entry whose mark proves its new bytes by the bytes
// themselves ("Vornel rewrite 1", as an earlier Vornel wrote them), and of
// one whose mark proves them by their block hashes ("Vornel rewrite 2").
constexpr std::string_view first_line_by_bytes = "Vornel journal 1\n";
constexpr std::string_view first_line_by_blocks = "Vornel journal 2\n";
constexpr std::string_view entry_suffix = ".rewrite";
constexpr std::string_view backup_suffix = ".backup";
constexpr std::string_view aside_suffix = ".aside";
constexpr std::string_view unknown = "unknown";
// Two paths and a few numbers; a longer entry is none of ours.
constexpr off_t longest_entry = 3 * 4096;
// Entries put aside under one name before the folder is looked at by the
// user: more than this many is no mistake of Vornel's.
constexpr int most_asides = 1000;

std::string entry_name(const std::string &backup, ino_t inode) {
  const std::string name = name_in_folder(backup);
  return name.substr(0, name.size() - backup_suffix.size()) + "." +
         std::to_string(static_cast<unsigned long long>(inode)) + std::string(entry_suffix);
}

// The inode number an entry's name carries, where it is an entry's name.
std::optional<ino_t> named_inode(std::string_view name) {
  if (!name.ends_with(entry_suffix)) return std::nullopt;
  name.remove_suffix(entry_suffix.size());
  const std::size_t point = name.rfind('.');
  if (point == std::string_view::npos) return std::nullopt;
  unsigned long long inode = 0;
  const std::string_view digits = name.substr(point + 1);
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), inode);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
      !backup_name_matches(std::string(name.substr(0, point)) + std::string(backup_suffix)))
    return std::nullopt;
  return static_cast<ino_t>(inode);
}

std::string number_line(std::string_view label, unsigned long long value) {
  return std::string(label) + std::to_string(value) + "\n";
}

std::string_view first_line_for(const RewriteMark &mark) {
  return mark.new_bytes.hashed == Hashed::blocks ? first_line_by_blocks : first_line_by_bytes;
}

std::string entry_text(const JournalEntry &entry) {
  const PhotoIdentity &identity = entry.identity;
  std::string text(first_line_for(entry.mark));
  text += "photo: " + escaped_line(entry.photo) + "\n";
  text += number_line("device: ", identity.device);
  text += "file system: ";
  if (identity.file_system) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(*identity.file_system));
    text += digits;
  } else {
    text += unknown;
  }
  text += "\n" + number_line("inode: ", identity.inode) + number_line("owner: ", identity.owner);
  text += "born: " + birth_time_text(identity.born) + "\n";
  text += std::string("marked: ") + (entry.marked ? "yes" : "no");
  return text + "\n" + mark_text(entry.mark);
}

// Reads "<label><value>\n" off the front of `text`.
std::optional<std::string_view> take_line(std::string_view &text, std::string_view label) {
  const std::size_t end = text.find('\n');
  if (end == std::string_view::npos || !text.starts_with(label)) return std::nullopt;
  const std::string_view value = text.substr(label.size(), end - label.size());
  text.remove_prefix(end + 1);
  return value;
}

template <typename Number>
std::optional<Number> take_number(std::string_view &text, std::string_view label) {
  const std::optional<std::string_view> digits = take_line(text, label);
  Number value{};
  if (!digits || digits->empty()) return std::nullopt;
  const auto [end, error] = std::from_chars(digits->data(), digits->data() + digits->size(), value);
  if (error != std::errc() || end != digits->data() + digits->size()) return std::nullopt;
  return value;
}

// The identity lines, taken off the front of `text`.
std::optional<PhotoIdentity> parsed_identity(std::string_view &text) {
  PhotoIdentity identity;
  const auto device = take_number<unsigned long long>(text, "device: ");
  const std::optional<std::string_view> file_system = take_line(text, "file system: ");
  if (!device || !file_system) return std::nullopt;
  identity.device = static_cast<dev_t>(*device);
  if (*file_system != unknown) {
    unsigned long long value = 0;
    const auto [end, error] =
        std::from_chars(file_system->data(), file_system->data() + file_system->size(), value, 16);
    if (file_system->size() != 16 || error != std::errc() || end != file_system->data() + file_system->size())
      return std::nullopt;
    identity.file_system = value;
  }
  const auto inode = take_number<unsigned long long>(text, "inode: ");
  const auto owner = take_number<unsigned long long>(text, "owner: ");
  const std::optional<std::string_view> born = take_line(text, "born: ");
  // Read as a backup's record reads them: a number the type cannot hold
  // names no file of anyone's.
  if (!inode || !owner || !born || *device > std::numeric_limits<dev_t>::max() ||
      *inode > std::numeric_limits<ino_t>::max() || *owner > std::numeric_limits<uid_t>::max())
    return std::nullopt;
  identity.inode = static_cast<ino_t>(*inode);
  identity.owner = static_cast<uid_t>(*owner);
  const std::optional<std::optional<BirthTime>> birth = parsed_birth_time(*born);
  if (!birth) return std::nullopt;
  identity.born = *birth;
  return identity;
}

std::optional<JournalEntry> parsed_entry(std::string_view text) {
  const std::string_view first_line =
      text.starts_with(first_line_by_blocks) ? first_line_by_blocks : first_line_by_bytes;
  if (!text.starts_with(first_line)) return std::nullopt;
  text.remove_prefix(first_line.size());
  const std::optional<std::string_view> photo_line = take_line(text, "photo: ");
  std::optional<std::string> photo = photo_line ? unescaped_line(*photo_line) : std::nullopt;
  std::optional<PhotoIdentity> identity = photo ? parsed_identity(text) : std::nullopt;
  const std::optional<std::string_view> marked = identity ? take_line(text, "marked: ") : std::nullopt;
  std::optional<RewriteMark> mark = marked ? parsed_rewrite_mark(text) : std::nullopt;
  // Each first line carries its own form of mark.
  if (!mark || first_line != first_line_for(*mark) || (*marked != "yes" && *marked != "no") ||
      !photo->starts_with('/') || photo->find('\0') != std::string::npos ||
      !backup_name_matches(name_in_folder(mark->backup)))
    return std::nullopt;
  return JournalEntry{std::move(*photo), *identity, *marked == "yes", std::move(*mark)};
}

// Gives the file `name` in the folder `folder` a name nothing has yet,
// "<name>.aside", else "<name>.aside.1", "<name>.aside.2" … : what was put
// aside before is kept. The name it got, where it got one.
std::optional<std::string> move_aside(int folder, const std::string &name) {
  for (int number = 0; number < most_asides; ++number) {
    const std::string aside = name + std::string(aside_suffix) + (number == 0 ? "" : "." + std::to_string(number));
    if (rename_unless_taken(folder, name, aside)) return aside;
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

// The entry named `name` in the journal open as `folder`, as
// read_journal_entry reads it.
std::optional<JournalEntry> entry_in(int folder, const std::string &name, std::string &why) {
  const Descriptor file(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat status {};
  if (file.fd < 0 || ::fstat(file.fd, &status) != 0) {
    if (errno != ENOENT) why = "it cannot be opened";
    return std::nullopt;
  }
  if (const std::optional<const char *> wrong = why_not_private(file.fd, status)) {
    why = *wrong;
    return std::nullopt;
  }
  if (status.st_size > longest_entry) {
    why = "it is larger than any entry";
    return std::nullopt;
  }
  std::string text(static_cast<std::size_t>(status.st_size), '\0');
  std::optional<JournalEntry> entry;
  if (read_some(file.fd, text.data(), text.size(), 0) == status.st_size) entry = parsed_entry(text);
  if (!entry || entry_name(entry->mark.backup, entry->identity.inode) != name) {
    why = "it is not an entry as Vornel writes them";
    return std::nullopt;
  }
  return entry;
}

// The last refusal's words, and their lock: any writer's thread may be
// refused while another tells the user of its own.
struct Refusal {
  std::mutex lock;
  std::string why;
};
Refusal &last_refusal() {
  // Never destroyed: a writer's thread may still be refused while the
  // process exits.
  static Refusal *const kept = new Refusal;
  return *kept;
}

}  // namespace

bool journal_rewrite(const JournalEntry &entry) {
  const DataSubfolder journal = open_data_subfolder(journal_name);
  if (journal.fd < 0) {
    Refusal &refusal = last_refusal();
    {
      const std::lock_guard<std::mutex> hold(refusal.lock);
      refusal.why = journal.why;
    }
    log_once("the journal of rewrites in place is not kept (" + journal.why +
             "): rewrites in place are refused until it is the user's alone");
    errno = data_folder_refused;
    return false;
  }
  const Descriptor folder(journal.fd);
  const std::string text = entry_text(entry);
  // The entry goes into the folder judged, through its descriptor.
  const std::string opened = path_through(folder.fd);
  Temporary written;
  if (written.open(opened, 0600) && make_private(written.fd()) &&
      write_all(written.fd(), text.data(), text.size(), 0) && ::fsync(written.fd()) == 0 &&
      written.name_as(opened + "/" + entry_name(entry.mark.backup, entry.identity.inode)) && ::fsync(folder.fd) == 0)
    return true;
  // The photo's own disk may have all the room it needs.
  if (errno == ENOSPC || errno == EDQUOT) errno = data_folder_full;
  return false;
}

std::string journal_folder_path() { return data_folder_path() + "/" + journal_name; }

std::string journal_refusal() {
  Refusal &refusal = last_refusal();
  const std::lock_guard<std::mutex> hold(refusal.lock);
  return refusal.why.empty() ? journal_folder_path() + " isn’t yours alone" : refusal.why;
}

namespace {

// Crosses out the entry named `name` where, read in the journal already
// open (not walked to again), it is one `is_it` takes for the entry meant.
void cross_out(const std::string &name, const std::function<bool(const JournalEntry &written)> &is_it) {
  const DataSubfolder journal = open_data_subfolder(journal_name);
  if (journal.fd < 0) return;
  const Descriptor folder(journal.fd);
  std::string why;
  const std::optional<JournalEntry> written = entry_in(folder.fd, name, why);
  if (written && is_it(*written)) ::unlinkat(folder.fd, name.c_str(), 0);
}

}  // namespace

void forget_rewrite(const std::string &backup, ino_t inode, int photo) {
  // Only the entry of that very backup, and of that very photo: another
  // with its name is another's, and a copy of the photo's disk mounted in
  // its place (holding a copy of the backup) does not answer for it.
  const std::string absolute = std::filesystem::absolute(backup).lexically_normal().string();
  cross_out(entry_name(backup, inode), [&](const JournalEntry &written) {
    return written.mark.backup == absolute && entry_is_of(written, photo);
  });
}

void forget_entry(const std::string &name, const JournalEntry &entry) {
  cross_out(name,
            [&](const JournalEntry &written) { return written.photo == entry.photo && written.mark == entry.mark; });
}

std::vector<JournalName> journal_names() {
  std::vector<JournalName> names;
  const DataSubfolder journal = open_data_subfolder(journal_name);
  if (journal.fd < 0) return names;
  DIR *listing = ::fdopendir(journal.fd);
  if (listing == nullptr) {
    ::close(journal.fd);
    return names;
  }
  while (const dirent *entry = ::readdir(listing))
    if (const std::optional<ino_t> inode = named_inode(entry->d_name)) names.push_back({entry->d_name, *inode});
  ::closedir(listing);
  return names;
}

std::optional<JournalEntry> read_journal_entry(const std::string &name, std::string &why) {
  why.clear();
  const DataSubfolder journal = open_data_subfolder(journal_name);
  if (journal.fd < 0) return std::nullopt;
  const Descriptor folder(journal.fd);
  return entry_in(folder.fd, name, why);
}

void read_journal_entries(const std::vector<std::string> &names, const EntryRead &read) {
  if (names.empty()) return;
  const DataSubfolder journal = open_data_subfolder(journal_name);
  const Descriptor folder(journal.fd);
  for (const std::string &name : names) {
    std::string why;
    const std::optional<JournalEntry> entry = folder.fd < 0 ? std::nullopt : entry_in(folder.fd, name, why);
    read(name, entry, why);
  }
}

void put_entry_aside(const std::string &name, const std::string &why) {
  const DataSubfolder journal = open_data_subfolder(journal_name);
  if (journal.fd < 0) return;
  const Descriptor folder(journal.fd);
  if (const std::optional<std::string> aside = move_aside(folder.fd, name))
    log_note(journal.path + "/" + name + " is none of Vornel's, and is put aside as " + *aside + ": " + why);
}

}  // namespace vornel::files
