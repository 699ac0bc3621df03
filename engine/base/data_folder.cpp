#include "base/data_folder.h"

#include "base/folder_writers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <vector>

namespace vornel::files {

namespace {

// As many as the kernel follows in one path.
constexpr int most_links = 40;
constexpr const char *access_list = "system.posix_acl_access";
constexpr const char *default_access_list = "system.posix_acl_default";

// The folders walked through, the last one open where the walk stands:
// ".." goes back to the one before, an absolute link back to the root.
class Walk {
 public:
  Walk() = default;
  Walk(const Walk &) = delete;
  Walk &operator=(const Walk &) = delete;
  ~Walk() {
    for (const Step &step : steps_) ::close(step.fd);
  }

  bool empty() const { return steps_.empty(); }
  int folder() const { return steps_.back().fd; }
  const std::string &path() const { return steps_.back().path; }
  std::string path_of(const std::string &name) const { return (path() == "/" ? "" : path()) + "/" + name; }
  void enter(int fd, std::string path) { steps_.push_back({fd, std::move(path)}); }
  void back_to_root() {
    while (steps_.size() > 1) back();
  }
  void back() {
    if (steps_.size() < 2) return;
    ::close(steps_.back().fd);
    steps_.pop_back();
  }
  int release() {
    const int fd = steps_.back().fd;
    steps_.pop_back();
    return fd;
  }

 private:
  struct Step {
    int fd;
    std::string path;
  };
  std::vector<Step> steps_;
};

bool trusted_owner(uid_t owner) { return owner == ::geteuid() || owner == 0; }

std::string failed(const std::string &path) { return path + ": " + std::strerror(errno); }

// Why the folder open as `fd` at `path`, one the walk goes through, lets
// somebody else change what its names lead to; nothing where it does not.
// The sticky bit lets each user rename only their own names.
std::optional<std::string> distrust_above(int fd, const std::string &path) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return failed(path);
  if (!trusted_owner(status.st_uid)) return path + " is another user’s";
  if ((status.st_mode & S_ISVTX) != 0) return std::nullopt;
  if (others_may_write(fd, status)) return "others may write in " + path;
  return std::nullopt;
}

// Makes the folder open as `fd` at `path`, the one walked to, the user's
// alone; why it cannot be, where it cannot.
std::optional<std::string> make_own(int fd, const std::string &path) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return failed(path);
  if (status.st_uid != ::geteuid()) return path + " is another user’s";
  ::fremovexattr(fd, access_list);
  ::fremovexattr(fd, default_access_list);
  if ((status.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) return "others may read or write in " + path;
  if (::fgetxattr(fd, access_list, nullptr, 0) >= 0) return "others may read or write in " + path;
  return std::nullopt;
}

// The names of `path`, in order.
std::deque<std::string> names_of(std::string_view path) {
  std::deque<std::string> names;
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    if (slash > start) names.emplace_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return names;
}

// Follows the symbolic link `name` in the walk's folder: what it leads to
// comes before the names still to walk. Why not, where it may not be.
std::optional<std::string> follow(Walk &walk, const std::string &name, const struct stat &status,
                                  std::deque<std::string> &names, int &links) {
  const std::string path = walk.path_of(name);
  if (!trusted_owner(status.st_uid)) return path + " is another user’s symbolic link";
  if (++links > most_links) return path + " leads through too many symbolic links";
  std::vector<char> target(PATH_MAX + 1);
  const ssize_t length = ::readlinkat(walk.folder(), name.c_str(), target.data(), PATH_MAX);
  if (length <= 0) return failed(path);
  const std::string_view led(target.data(), static_cast<std::size_t>(length));
  if (led.front() == '/') walk.back_to_root();
  std::deque<std::string> leads = names_of(led);
  names.insert(names.begin(), leads.begin(), leads.end());
  return std::nullopt;
}

// Takes the next name off `names` and walks into it, made where missing.
// Why not, where it may not be.
std::optional<std::string> step(Walk &walk, std::deque<std::string> &names, int &links) {
  const std::string name = std::move(names.front());
  names.pop_front();
  if (name == ".") return std::nullopt;
  if (name == "..") {
    walk.back();
    return std::nullopt;
  }
  const std::string path = walk.path_of(name);
  struct stat status {};
  if (::fstatat(walk.folder(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT || (::mkdirat(walk.folder(), name.c_str(), 0700) != 0 && errno != EEXIST) ||
        ::fstatat(walk.folder(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
      return failed(path);
  }
  if (S_ISLNK(status.st_mode)) return follow(walk, name, status, names, links);
  const int fd = ::openat(walk.folder(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOTDIR || errno == ELOOP ? path + " is not a folder" : failed(path);
  walk.enter(fd, path);
  // The last is judged as the user's own once the walk ends there.
  return names.empty() ? std::nullopt : distrust_above(fd, path);
}

// The folder `path` names, walked to through `names` from where `walk`
// stands (unless `why` already tells what is wrong) and made the user's own.
DataSubfolder walked_to(const std::string &path, Walk &walk, std::deque<std::string> names,
                        std::optional<std::string> why) {
  DataSubfolder folder{path, -1, {}};
  int links = 0;
  while (!why && !names.empty()) why = step(walk, names, links);
  // A path that ends at the root, or goes back to it, names no folder of
  // the user's.
  if (!why && walk.path() == "/") why = path + " is not a folder of its own";
  if (!why) why = make_own(walk.folder(), walk.path());
  if (why) {
    folder.why = *why;
    return folder;
  }
  folder.fd = walk.release();
  return folder;
}

}  // namespace

std::string data_folder_path() {
  const char *data_home = std::getenv("XDG_DATA_HOME");
  if (data_home != nullptr && data_home[0] == '/') return std::string(data_home) + "/Vornel";
  const char *home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share/Vornel";
  return {};
}

DataSubfolder open_own_folder(const std::string &path) {
  DataSubfolder folder{path, -1, {}};
  if (path.empty() || path.front() != '/') {
    folder.why = path.empty() ? "there is no home folder" : path + " is not an absolute path";
    return folder;
  }
  Walk walk;
  const int root = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) {
    folder.why = failed("/");
    return folder;
  }
  walk.enter(root, "/");
  return walked_to(path, walk, names_of(path), distrust_above(root, "/"));
}

DataSubfolder open_data_folder() { return open_own_folder(data_folder_path()); }

DataSubfolder open_own_subfolder(const std::string &folder, const std::string &name) {
  DataSubfolder above = open_own_folder(folder);
  if (above.fd < 0) return above;
  // A name that leads elsewhere (a symbolic link, "..") is walked to from
  // the root, as any path is.
  struct stat status {};
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      (::fstatat(above.fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode))) {
    ::close(above.fd);
    return open_own_folder(folder + "/" + name);
  }
  // The folder is now the user's alone: nobody else can put another in its
  // place nor change what its names lead to, so the one in it is opened
  // from it, one step, rather than walked to from the root again.
  Walk walk;
  walk.enter(above.fd, above.path);
  return walked_to(folder + "/" + name, walk, {name}, std::nullopt);
}

DataSubfolder open_data_subfolder(const char *name) { return open_own_subfolder(data_folder_path(), name); }

std::string path_through(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace vornel::files
