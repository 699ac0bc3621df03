#pragma once

// What the window says when the writer cannot use the user's backup key:
// the backups of photos it rewrites in place are then signed with a key of
// the run's own, so a photo a crash interrupts is left for the user to put
// right, which they would not know from the photo alone.

#include <QString>

#include <functional>

namespace vornel::bridge {

// The words for a key that `folder` (empty when there is no home folder)
// cannot give, for the reason `why` the writer found, e.g. "Vornel can’t use
// its backup key in /home/ada/.local/share/Vornel — others may write in
// /home/ada/.local/share. Until that is mended, a photo interrupted while
// being rewritten in place isn’t put right on its own."
QString backupKeyNoticeText(const QString &folder, const QString &why);

// Calls `notice` with those words once a run, the first time the user's key
// is not used (at once, when that was before and nobody heard it): on the
// writer's thread, so it only hands them on. It replaces the one before; an
// empty one hears nothing.
void onBackupKeyNotice(std::function<void(const QString &text)> notice);

}  // namespace vornel::bridge
