#pragma once

// Who besides the user may write in a folder, by every route the system
// gives: its other bits, its group (whoever the group database lists as a
// member, or gives it as their primary group), and the named users and
// groups of its access list that its mask lets write. The data folder's
// rule (data_folder.h) asks it of every folder on the way.

#include <sys/stat.h>

namespace vornel::files {

// Whether anybody but the user and root may write in the folder open as
// `fd`, of status `status` (its sticky bit aside). Where the program cannot
// tell (a group it cannot enumerate, an access list it cannot read), it
// answers that others may.
bool others_may_write(int fd, const struct stat &status);

}  // namespace vornel::files
