#pragma once

// The creative LUTs the engine session holds in its own cache, found by
// their bytes. A document carries its LUT inline (a 64³ table is a megabyte,
// four megabytes of JSON integers), which made every frame of a slider drag
// encode and parse it again; once the engine holds a table, requests name it
// by the engine's id instead.

#include "document/creative_lut.h"

#include <QList>
#include <QMutex>
#include <QString>

#include <optional>
#include <string>

namespace vornel::bridge {

// The .cube text the engine's reader turns back into exactly these bytes;
// nothing for a table it could not have made (a size outside 2…64, a length
// that is not size³ texels, an alpha other than 255).
std::optional<std::string> cubeText(const CreativeLutM &lut);

class EngineLutCache {
 public:
  struct Lookup {
    // The engine's id for these bytes, once it holds them.
    std::optional<QString> id;
    // First sight of these bytes: the caller hands them to the engine.
    bool registerNow = false;
    // Handed to the engine, which has not answered yet.
    bool pending = false;
  };

  // Safe from any thread: requests are encoded on the GUI thread, answers
  // settle on the engine's worker.
  Lookup lookup(const CreativeLutM &lut);
  // The engine's id for these bytes, without noting them.
  std::optional<QString> idFor(const CreativeLutM &lut);
  // The engine's answer for bytes handed over; without an id they are sent
  // inline from then on.
  void settle(const CreativeLutM &lut, std::optional<QString> id);

 private:
  struct Entry {
    qint64 size = 0;
    QByteArray data;
    std::optional<QString> id;
    bool settled = false;
  };

  Entry *find(const CreativeLutM &lut);

  QMutex mutex_;
  QList<Entry> entries_;
};

}  // namespace vornel::bridge
