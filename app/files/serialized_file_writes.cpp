/*
 * Gives each path being written a mutex of its own, so that writes to one path queue while others
 * go ahead. slotsMutex guards the map and its counts, and is released before a write runs.
 */
#include "files/serialized_file_writes.h"

#include <QDir>
#include <QFileInfo>

#include <map>
#include <memory>
#include <mutex>

namespace vornel::bridge {

namespace {

struct FileSlot {
  std::mutex writing;
  int callers = 0;
};

std::mutex slotsMutex;
std::map<QString, std::shared_ptr<FileSlot>> fileSlots;

// Spellings such as "/a/../b" and "/b" share a slot; links are not followed.
QString slotKey(const QString &filePath) { return QDir::cleanPath(QFileInfo(filePath).absoluteFilePath()); }

}  // namespace

bool runSerializedWrite(const QString &filePath, const std::function<bool()> &write) {
  const QString key = slotKey(filePath);
  std::shared_ptr<FileSlot> slot;
  {
    const std::lock_guard lock(slotsMutex);
    auto &entry = fileSlots[key];
    if (!entry) entry = std::make_shared<FileSlot>();
    slot = entry;
    // Counted before waiting, so the slot outlives the write ahead and later callers find the same
    // mutex.
    ++slot->callers;
  }

  bool result = true;
  {
    const std::lock_guard writing(slot->writing);
    result = write();
  }

  const std::lock_guard lock(slotsMutex);
  if (--slot->callers == 0) fileSlots.erase(key);
  return result;
}

int serializedWritesInFlight(const QString &filePath) {
  const std::lock_guard lock(slotsMutex);
  const auto found = fileSlots.find(slotKey(filePath));
  return found == fileSlots.end() ? 0 : found->second->callers;
}

}  // namespace vornel::bridge
