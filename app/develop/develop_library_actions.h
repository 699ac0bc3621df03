#pragma once

// What the Develop workspace asks of the library: the open panel, and the
// files dropped on the canvas (folders and photos, in drag order; the answer
// accepts or refuses the drop). The library store, or whoever makes the
// workspace, supplies them; a missing one refuses and does nothing.

#include <QList>
#include <QUrl>

#include <functional>

namespace vornel::develop {

struct DevelopLibraryActions {
  std::function<void()> openPhoto;
  std::function<bool(const QList<QUrl> &urls)> handleDrop;
};

}  // namespace vornel::develop
