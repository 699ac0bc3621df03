#pragma once

// The user's data folder ($XDG_DATA_HOME/Vornel, or ~/.local/share/Vornel)
// and the folders the program keeps in it (the journal "rewrites", the
// application's "recipes", the account service's "services"): one rule for
// all of them, the backup key's folder too. Each is the user's alone: made by
// the user, owned by them and private (0700 whatever the umask, no access
// list; a folder of the user's that others may read or write is made so
// first: only Vornel keeps its data there), and never under a folder that a
// user other than the user and root owns or may write without the sticky
// bit, by any route (folder_writers.h: its other bits, its group unless
// that is the user's own group of one, its access list), since whoever may
// rename a folder above it may put another in its place. A symbolic link on
// the way is followed only where it is the user's or root's, in such a
// folder, and leads to such folders: then nobody else can change where it
// leads. What is judged is handed out open, and what is kept in it is
// made, opened, renamed and removed through that descriptor, never by its
// path again: the folder judged stays the one used, wherever it is moved.

#include <string>
#include <string_view>

namespace vornel::files {

// The data folder's path, as the application's toolkit finds it; empty
// where there is no home folder to find it in.
std::string data_folder_path();

// A folder judged by the rule: its path as named, and the folder open as
// `fd` (the caller's to close); -1, with `why` set, where it is not the
// user's alone. `why` names the folder at fault and what is wrong with it,
// e.g. "/tmp/shared is another user’s".
struct DataSubfolder {
  std::string path;
  int fd = -1;
  std::string why;
};

// The folder at the absolute `path`, judged by the rule, made for the user
// alone where it (or a folder above it) is missing.
DataSubfolder open_own_folder(const std::string &path);

// The data folder itself, judged so.
DataSubfolder open_data_folder();

// The folder `name` in the folder at `folder`, both judged so: a folder
// the program keeps in a folder of its own.
DataSubfolder open_own_subfolder(const std::string &folder, const std::string &name);

// The folder `name` in the data folder, both judged so.
DataSubfolder open_data_subfolder(const char *name);

// The folder open as `fd` by its descriptor's name in /proc, for a call
// that takes a path ("<it>/<name>"): it leads to the folder opened wherever
// it has gone since, never to whatever now has its name.
std::string path_through(int fd);

// What the user does about a folder refused: the end of every sentence the
// program says about one.
inline constexpr std::string_view data_folder_remedy =
    "make it a folder of your own that only you may write in (or set XDG_DATA_HOME to one), then start Vornel again";

}  // namespace vornel::files
