/*
 * Turns a refused backup key into a sentence for the user and passes it to the listener,
 * converting the writer's folder and reason to QString on the way.
 */
#include "files/backup_key_notice.h"

#include "base/backup_key.h"

#include <QFile>

#include <utility>

namespace vornel::bridge {

QString backupKeyNoticeText(const QString &folder, const QString &why) {
  // "Permission denied" becomes "permission denied", while "I/O error" keeps its capital because
  // its second character isn't a lower-case letter. Reasons shorter than two characters stay as
  // they are.
  QString reason = why;
  // The system's own words start with a capital, which the sentence does not.
  if (reason.size() > 1 && reason[1].isLower()) reason[0] = reason[0].toLower();
  const QString key = folder.isEmpty() ? QStringLiteral("a backup key") : QStringLiteral("its backup key in ") + folder;
  return QStringLiteral("Vornel can’t use ") + key + QStringLiteral(" — ") + reason +
         QStringLiteral(
             ". Until that is mended, a photo interrupted while being rewritten in place isn’t put right "
             "on its own.");
}

void onBackupKeyNotice(std::function<void(const QString &text)> notice) {
  // An empty function is passed on as empty, not wrapped: the wrapper below would call it.
  if (!notice) {
    files::on_key_refused({});
    return;
  }
  files::on_key_refused([notice = std::move(notice)](const files::KeyRefusal &refusal) {
    notice(backupKeyNoticeText(QFile::decodeName(refusal.folder.c_str()), QString::fromStdString(refusal.why)));
  });
}

}  // namespace vornel::bridge
