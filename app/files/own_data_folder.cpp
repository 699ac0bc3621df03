/*
 * Turns what the data folder opener in base/data_folder.h gives into Qt strings and a shared owner
 * of the descriptor. Both lookups end in held(), which hands back either an open folder or the
 * reason there is none.
 */
#include "files/own_data_folder.h"

#include "base/data_folder.h"

#include <QFile>

#include <unistd.h>

namespace vornel::bridge {

namespace {

OwnDataFolder held(const files::DataSubfolder &folder, const std::string &named) {
  if (folder.fd < 0)
    return {named.empty() ? QString() : QFile::decodeName(named.c_str()), QString::fromStdString(folder.why), {}};
  return {QFile::decodeName(folder.path.c_str()), {}, HeldFolder(folder.fd)};
}

}  // namespace

HeldFolder::HeldFolder(int fd)
    : fd_(new int(fd), [](const int *held) {
        ::close(*held);
        delete held;
      }) {}

QString HeldFolder::path() const { return fd_ ? QFile::decodeName(files::path_through(*fd_).c_str()) : QString(); }

OwnDataFolder ownDataSubfolder(const char *name) {
  const std::string data = files::data_folder_path();
  // An empty data path stays empty: with the name added it would read as a folder at the root.
  return held(files::open_data_subfolder(name), data.empty() ? data : data + "/" + name);
}

OwnDataFolder ownDataFolder() { return held(files::open_data_folder(), files::data_folder_path()); }

QString dataFolderRemedy() { return QString::fromUtf8(files::data_folder_remedy); }

}  // namespace vornel::bridge
