#pragma once

// Where a window of the application opens: centred on the main window, so it
// appears over what the user is looking at rather than wherever the window
// manager (or, without one, the screen's top-left corner) would put it.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace vornel::shell {

// The top-left point of a window of `size` centred on `owner`, then moved
// the least that keeps it inside `available` (the screen without its panels
// and menu bar); a window larger than `available` keeps its top-left corner
// there.
QPoint centredPlacement(const QRect &owner, QSize size, const QRect &available);

}  // namespace vornel::shell
