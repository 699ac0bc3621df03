#pragma once

// The application's folders in the user's data folder, judged by the
// writer's rule (base/data_folder.h): the user's alone, or not used.

#include <QString>

namespace vornel::bridge {

// The folder `name` in the user's data folder, made for the user alone where
// it is missing: its path, and `why` empty; where it is not the user's
// alone, the path it would have, and why not (naming the folder at fault).
struct OwnDataFolder {
  QString path;
  QString why;
};
OwnDataFolder ownDataSubfolder(const char *name);
// The same for the data folder itself.
OwnDataFolder ownDataFolder();

// What the user does about a folder refused, to end a sentence with.
QString dataFolderRemedy();

}  // namespace vornel::bridge
