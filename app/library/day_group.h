#pragma once

#include "photos/library_photo.h"

#include <QDateTime>
#include <QList>

namespace vornel::library {

// One calendar day of the grid: its start and its photos in display order.
struct DayGroup {
  QDateTime day;
  QList<LibraryPhoto> photos;
};

}  // namespace vornel::library
