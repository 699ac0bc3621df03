#include "shell/views/photo_menu.h"

#include "library/store/library_store.h"
#include "shell/gui/key_sequence.h"
#include "shell/views/menu_items.h"
#include "shell/views/vornel_app.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace vornel::shell {

namespace {

using library::CullFlag;
using library::LibraryStore;

bool hasContextPhoto(const FocusedValues &focused) { return focused.library->contextPhotoPath().has_value(); }

// A cull entry: no check mark, since the menu does not show the photo's state.
void addCullEntry(QMenu *menu, const QString &name, const QString &title, Qt::Key key, VornelApp &app,
                  MainWindow &window, std::optional<int> rating, std::optional<CullFlag> flag) {
  bindLibraryItem(
      menuItem(menu, name, title, {keySequence(key)}), app, window,
      [](const FocusedValues &focused) { return !cullDisabled(focused); },
      [rating, flag](LibraryStore &library) { library.setCullForContext(rating, flag); });
}

}  // namespace

void installPhotoMenu(QMenuBar &bar, VornelApp &app, MainWindow &window) {
  QMenu *photo = bar.addMenu(QStringLiteral("Photo"));
  photo->setObjectName(QStringLiteral("menu.photo"));
  MenuState &state = app.menuState();
  state.watch(photo);

  QMenu *flags = photo->addMenu(QStringLiteral("Set Flag"));
  flags->setObjectName(QStringLiteral("menu.photo.setFlag"));
  addCullEntry(flags, QStringLiteral("menu.photo.pick"), QStringLiteral("Flagged (Pick)"), Qt::Key_P, app, window,
               std::nullopt, CullFlag::pick);
  addCullEntry(flags, QStringLiteral("menu.photo.reject"), QStringLiteral("Rejected"), Qt::Key_X, app, window,
               std::nullopt, CullFlag::reject);
  addCullEntry(flags, QStringLiteral("menu.photo.unflag"), QStringLiteral("Unflagged"), Qt::Key_U, app, window,
               std::nullopt, CullFlag::none);

  QMenu *ratings = photo->addMenu(QStringLiteral("Set Rating"));
  ratings->setObjectName(QStringLiteral("menu.photo.setRating"));
  for (int n = 1; n <= library::PhotoCullState::maxRating; ++n) {
    addCullEntry(ratings, QStringLiteral("menu.photo.rating%1").arg(n),
                 n == 1 ? QStringLiteral("1 Star") : QStringLiteral("%1 Stars").arg(n), Qt::Key(Qt::Key_0 + n), app,
                 window, n, std::nullopt);
  }
  ratings->addSeparator();
  addCullEntry(ratings, QStringLiteral("menu.photo.rating0"), QStringLiteral("None"), Qt::Key_0, app, window, 0,
               std::nullopt);

  QAction *advance = menuItem(photo, QStringLiteral("menu.photo.autoAdvance"), QStringLiteral("Auto Advance"));
  bindLibraryItem(advance, app, window, always,
                  [](LibraryStore &library) { library.setAutoAdvance(!library.autoAdvance()); });
  bindCheckMark(advance, app, window,
                [](const FocusedValues &focused) { return focused.library && focused.library->autoAdvance(); });
  photo->addSeparator();

  bindLibraryItem(menuItem(photo, QStringLiteral("menu.photo.reveal"), QStringLiteral("Reveal in File Manager"),
                           {keySequence(Qt::Key_R, ShortcutModifier::Command)}),
                  app, window, hasContextPhoto, [](LibraryStore &library) { library.revealContextInFinder(); });

  LibraryStore &library = app.library();
  state.refreshOn(&library, &LibraryStore::gridSelectionChanged);
  state.refreshOn(&library, &LibraryStore::autoAdvanceChanged);
  state.refreshOn(&library.session(), &session::EditSession::photoPathChanged);
}

}  // namespace vornel::shell
