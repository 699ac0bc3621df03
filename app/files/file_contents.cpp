#include "files/file_contents.h"

#include "files/regular_file.h"

#include "base/file_replacement.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace vornel::bridge {

namespace {

std::atomic<bool> quittingWithoutWaiting{false};

// Whether the replacement's answer is a success; else its reason goes into
// `failure` in words, and into errno.
bool fileReplacementSucceeded(int error, QString *failure) {
  if (error == 0) return true;
  if (failure) {
    const std::optional<std::string_view> refused = files::refusal_text(error);
    *failure = refused ? QString::fromUtf8(refused->data(), qsizetype(refused->size()))
                       : QString::fromLocal8Bit(std::strerror(error));
  }
  errno = error;
  return false;
}

}  // namespace

std::optional<QByteArray> readWholeFile(const QString &path, QString *failure) {
  QFile file;
  if (!openRegularFile(file, path, failure)) return std::nullopt;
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
  return fileReplacementSucceeded(
      files::replace_file(QFile::encodeName(path).toStdString(), write,
                          times == FileTimes::Keep ? files::FileTimes::keep : files::FileTimes::renew),
      failure);
}

bool copyFileAlike(const QString &source, const QString &destination, QString *failure) {
  return fileReplacementSucceeded(
      files::copy_file(QFile::encodeName(source).toStdString(), QFile::encodeName(destination).toStdString()), failure);
}

bool saveFileAtomically(const QString &path, QByteArrayView bytes, QString *failure, FileTimes times) {
  return replaceFileWith(
      path, [bytes](int file) { return writeAllBytes(file, bytes); }, failure, times);
}

void settleBeforeRewrite(const QString &path) { files::settle_leftovers(QFile::encodeName(path).toStdString()); }

void quitWithoutWaitingForWrites() { quittingWithoutWaiting = true; }

bool quittingWithoutWaitingForWrites() { return quittingWithoutWaiting; }

void abandonFileWrites() { files::abandon_replacements(); }

}  // namespace vornel::bridge
