/*
 * Works out where a window opens by treating the two axes alike: centre first, then clamp.
 */
#include "shell/models/window_placement.h"

#include <algorithm>

namespace vornel::shell {

QPoint centredPlacement(const QRect &owner, QSize size, const QRect &available) {
  const QPoint centred(owner.x() + (owner.width() - size.width()) / 2,
                       owner.y() + (owner.height() - size.height()) / 2);
  if (!available.isValid()) return centred;
  const auto within = [](int at, int length, int start, int room) {
    // The outer max wins: length 900 in room 800 from 0 gives at most -100, then 0.
    return std::max(start, std::min(at, start + room - length));
  };
  return {within(centred.x(), size.width(), available.left(), available.width()),
          within(centred.y(), size.height(), available.top(), available.height())};
}

}  // namespace vornel::shell
