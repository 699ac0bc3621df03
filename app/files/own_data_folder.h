#pragma once

// The application's folders in the user's data folder, judged by the
// writer's rule (base/data_folder.h): the user's alone, or not used. What
// is kept in one goes in through the folder judged, held open, never by its
// name again: whoever moves it meanwhile moves it with everything in it.

#include <QString>

#include <memory>

namespace vornel::bridge {

// A folder held open, closed when its last copy goes.
class HeldFolder {
 public:
  HeldFolder() = default;
  explicit HeldFolder(int fd);
  // The folder for calls that take a path, "<it>/<name>": its descriptor's
  // name, which leads to the folder held wherever it has gone since; empty
  // where none is held.
  QString path() const;

 private:
  std::shared_ptr<const int> fd_;
};

// The folder `name` in the user's data folder, made for the user alone where
// it is missing: its path as named (for the user's eyes), `why` empty, and
// the folder held; where it is not the user's alone, the path it would have,
// and why not (naming the folder at fault), with nothing held.
struct OwnDataFolder {
  QString path;
  QString why;
  HeldFolder held;
};
OwnDataFolder ownDataSubfolder(const char *name);
// The same for the data folder itself.
OwnDataFolder ownDataFolder();

// What the user does about a folder refused, to end a sentence with.
QString dataFolderRemedy();

}  // namespace vornel::bridge
