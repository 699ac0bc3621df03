/*
 * Gives the app Qt-style reading and writing of whole files on top of the engine in `files`. Paths
 * are encoded to the file system's bytes on the way in and decoded on the way out. The writing
 * functions share one way of reporting: the engine's error number becomes a bool, a text in
 * `failure` and errno. The rest passes backup and put-right calls through.
 */
#include "files/file_contents.h"

#include "files/regular_file.h"

#include "base/file_replacement.h"
#include "base/rewrite_journal.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace vornel::bridge {

namespace {

// Atomic, so it can be set on one thread and read on another. Nothing here sets it back to false.
std::atomic<bool> quittingWithoutWaiting{false};

// Whether the replacement's answer is a success; else its reason goes into
// `failure` in words, and into errno.
bool fileReplacementSucceeded(int error, QString *failure) {
  // On success neither `failure` nor errno is touched.
  if (error == 0) return true;
  // The engine's own refusals have their own words; any other number is read as a system error.
  if (failure) *failure = refusalText(error).value_or(QString::fromLocal8Bit(std::strerror(error)));
  // Set last, since making the text may itself change errno.
  errno = error;
  return false;
}

files::FileTimes engineTimes(FileTimes times) {
  return times == FileTimes::Keep ? files::FileTimes::keep : files::FileTimes::renew;
}

}  // namespace

std::optional<QByteArray> readWholeFile(const QString &path, QString *failure) {
  QFile file;
  if (!openRegularFile(file, path, failure)) return std::nullopt;
  return readWholeFile(file, failure);
}

// Reads from the file's current position to its end. An empty file gives an empty array, so only
// nullopt means failure, and the error has to be checked because readAll() can't report one
// itself.
std::optional<QByteArray> readWholeFile(QFile &file, QString *failure) {
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    if (failure) *failure = file.errorString();
    return std::nullopt;
  }
  return bytes;
}

bool writeAllBytes(int file, QByteArrayView bytes) {
  return files::write_all(file, bytes.data(), static_cast<std::size_t>(bytes.size()));
}

bool replaceFileWith(const QString &path, const std::function<bool(int file)> &write, QString *failure,
                     FileTimes times) {
  return fileReplacementSucceeded(files::replace_file(QFile::encodeName(path).toStdString(), write, engineTimes(times)),
                                  failure);
}

bool copyFileAlike(const QString &source, const QString &destination, QString *failure) {
  return fileReplacementSucceeded(
      files::copy_file(QFile::encodeName(source).toStdString(), QFile::encodeName(destination).toStdString()), failure);
}

// `change` gets the present file, or null when there is none, and answers with the new bytes, or
// nullopt to supply no new content.
bool changeFileAtomically(const QString &path, const FileChange &change, QString *failure, FileTimes times) {
  const auto changed = [&change](int fd) -> files::ContentChange {
    QFile file;
    // The descriptor belongs to the engine, so QFile must not close it. If QFile can't open it,
    // the change ends with EIO and `change` is never called.
    if (fd >= 0 && !file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) return {{}, EIO};
    std::optional<QByteArray> bytes = change(fd >= 0 ? &file : nullptr);
    if (!bytes) return {};
    // The bytes move into the writer, because it runs after this lambda has returned.
    return {[bytes = std::move(*bytes)](int written) { return writeAllBytes(written, bytes); }};
  };
  return fileReplacementSucceeded(
      files::change_file(QFile::encodeName(path).toStdString(), changed, engineTimes(times)), failure);
}

bool saveFileAtomically(const QString &path, QByteArrayView bytes, QString *failure, FileTimes times) {
  // Only the view is captured, so the caller's bytes must stay alive until the write is done.
  return replaceFileWith(
      path, [bytes](int file) { return writeAllBytes(file, bytes); }, failure, times);
}

void quitWithoutWaitingForWrites() { quittingWithoutWaiting = true; }

bool quittingWithoutWaitingForWrites() { return quittingWithoutWaiting; }

void abandonFileWrites() { files::abandon_replacements(); }

void onPhotoPutRight(std::function<void(const QString &photo)> putRight) {
  files::on_photo_put_right(
      [putRight = std::move(putRight)](const std::string &photo) { putRight(QFile::decodeName(photo.c_str())); });
}

void settleBackupsLeft() { files::settle_backups_left(); }

CutShortLook cutShortRewriteOf(const QString &path, const struct stat &seen) {
  const files::CutShortLook look = files::cut_short_rewrite_of(QFile::encodeName(path).toStdString(), seen);
  return {look.refused, look.unmarked_while_unchanged, look.put_right_first};
}

int putRight(const QString &path) { return files::put_right(QFile::encodeName(path).toStdString()); }

// nullopt means that the engine has no words for this answer, which lets callers fall back to
// others.
std::optional<QString> refusalText(int answer) {
  const std::optional<std::string> words = files::refusal_text(answer);
  if (!words) return std::nullopt;
  return QString::fromStdString(*words);
}

QString journalFolderPath() { return QFile::decodeName(files::journal_folder_path().c_str()); }

}  // namespace vornel::bridge
