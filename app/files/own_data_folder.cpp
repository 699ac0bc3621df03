#include "files/own_data_folder.h"

#include "base/data_folder.h"

#include <QFile>

#include <unistd.h>

namespace vornel::bridge {

OwnDataFolder ownDataSubfolder(const char *name) {
  const files::DataSubfolder folder = files::open_data_subfolder(name);
  if (folder.fd >= 0) {
    ::close(folder.fd);
    return {QFile::decodeName(folder.path.c_str()), {}};
  }
  const std::string data = files::data_folder_path();
  return {data.empty() ? QString() : QFile::decodeName((data + "/" + name).c_str()),
          QString::fromStdString(folder.why)};
}

OwnDataFolder ownDataFolder() {
  const files::DataSubfolder folder = files::open_data_folder();
  if (folder.fd >= 0) ::close(folder.fd);
  return {QFile::decodeName(folder.path.c_str()), folder.fd >= 0 ? QString() : QString::fromStdString(folder.why)};
}

QString dataFolderRemedy() { return QString::fromUtf8(files::data_folder_remedy); }

}  // namespace vornel::bridge
