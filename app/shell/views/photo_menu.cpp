/*
 * Builds the Photo menu in a given menu bar and ties its entries to the library. An entry is made
 * by menuItem and handed to bindLibraryItem with two callables: one decides from the focused
 * values whether it may run, the other does the work on a LibraryStore. The predicates read their
 * answers from the store rather than from state kept here, and the signals named at the end of
 * installPhotoMenu ask the menu state to refresh. The number of rejected photos is the exception:
 * it is counted as the menu opens and kept until the next opening.
 */
#include "shell/views/photo_menu.h"

#include "library/store/library_store.h"
#include "session/edit_session.h"
#include "basics/gui/key_sequence.h"
#include "shell/views/menu_items.h"
#include "shell/views/vornel_app.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <memory>

namespace vornel::shell {

namespace {

using library::CullFlag;
using library::LibraryStore;

bool hasContextPhoto(const FocusedValues &focused) { return focused.library->contextPhotoPath().has_value(); }

// A cull entry: no check mark, since the menu does not show the photo's state.
void addCullEntry(QMenu *menu, const QString &name, const QString &title, Qt::Key key, VornelApp &app,
                  MainWindow &window, std::optional<int> rating, std::optional<CullFlag> flag) {
  // Each caller sets either the rating or the flag and passes nullopt for the other. Both are
  // captured by value, since the lambda outlives this call.
  bindLibraryItem(
      menuItem(menu, name, title, {keySequence(key)}), app, window,
      [](const FocusedValues &focused) { return !cullDisabled(focused); },
      [rating, flag](LibraryStore &library) { library.setCullForContext(rating, flag); });
}

}  // namespace

// The aboutToShow handler below keeps references to app and window, so both must outlive the menu.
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
  // Unflagging sends CullFlag::none, a value of its own; nullopt is what the rating entries pass
  // for the flag they leave out.
  addCullEntry(flags, QStringLiteral("menu.photo.unflag"), QStringLiteral("Unflagged"), Qt::Key_U, app, window,
               std::nullopt, CullFlag::none);

  QMenu *ratings = photo->addMenu(QStringLiteral("Set Rating"));
  ratings->setObjectName(QStringLiteral("menu.photo.setRating"));
  // For n = 3 this gives the name menu.photo.rating3, the title "3 Stars" and the key Key_0 + 3 =
  // Key_3. Only the digits up to 9 follow Key_0 in Qt's key codes, so maxRating must not exceed 9.
  for (int n = 1; n <= library::PhotoCullState::maxRating; ++n) {
    addCullEntry(ratings, QStringLiteral("menu.photo.rating%1").arg(n),
                 n == 1 ? QStringLiteral("1 Star") : QStringLiteral("%1 Stars").arg(n), Qt::Key(Qt::Key_0 + n), app,
                 window, n, std::nullopt);
  }
  ratings->addSeparator();
  // The optional holds 0 here, which is a rating given and not the same as nullopt. It stands
  // outside the loop for its own title and its place after the separator.
  addCullEntry(ratings, QStringLiteral("menu.photo.rating0"), QStringLiteral("None"), Qt::Key_0, app, window, 0,
               std::nullopt);

  QAction *advance = menuItem(photo, QStringLiteral("menu.photo.autoAdvance"), QStringLiteral("Auto Advance"));
  // The current value is read as the entry fires, so a change made elsewhere since the menu was
  // built is still toggled the right way.
  bindLibraryItem(advance, app, window, always,
                  [](LibraryStore &library) { library.setAutoAdvance(!library.autoAdvance()); });
  bindCheckMark(advance, app, window,
                [](const FocusedValues &focused) { return focused.library && focused.library->autoAdvance(); });
  photo->addSeparator();

  bindLibraryItem(menuItem(photo, QStringLiteral("menu.photo.reveal"), QStringLiteral("Reveal in File Manager"),
                           {keySequence(Qt::Key_R, ShortcutModifier::Command)}),
                  app, window, hasContextPhoto, [](LibraryStore &library) { library.revealContextInFinder(); });
  bindLibraryItem(menuItem(photo, QStringLiteral("menu.photo.showEdits"), QStringLiteral("Show Edits in File Manager")),
                  app, window, hasContextPhoto, [](LibraryStore &library) { library.revealEditsInFinder(); });
  photo->addSeparator();

  bindLibraryItem(menuItem(photo, QStringLiteral("menu.photo.saveMetadata"), QStringLiteral("Save Metadata to File"),
                           {keySequence(Qt::Key_S, ShortcutModifier::Command)}),
                  app, window, hasContextPhoto, [](LibraryStore &library) { library.saveMetadataToFile(); });
  bindLibraryItem(menuItem(photo, QStringLiteral("menu.photo.readMetadata"), QStringLiteral("Read Metadata from File")),
                  app, window, hasContextPhoto, [](LibraryStore &library) { library.readMetadataFromFile(); });
  photo->addSeparator();

  bindLibraryItem(
      menuItem(photo, QStringLiteral("menu.photo.delete"), QStringLiteral("Delete Photo…"),
               {keySequence(Qt::Key_Backspace, ShortcutModifier::Command)}),
      app, window,
      [](const FocusedValues &focused) {
        // Without a library in focus there is nothing to ask, hence the pointer test first. While
        // text is being edited the entry is off, which leaves Backspace with the modifier to the
        // text field.
        return focused.library && focused.library->canDeleteContext() && !focused.editingText;
      },
      [](LibraryStore &library) { library.deleteContextPhotos(); });
  QAction *rejected =
      menuItem(photo, QStringLiteral("menu.photo.deleteRejected"), QStringLiteral("Delete Rejected Photos…"));
  // Counting the rejects walks the whole listing: only when the menu opens,
  // never on every change of the library.
  auto rejectedCount = std::make_shared<qsizetype>(0);
  // This handler writes the shared count and the predicate below reads it; the shared pointer
  // keeps it alive for as long as either lambda exists. With the action as context object, the
  // connection ends when the action goes.
  QObject::connect(photo, &QMenu::aboutToShow, rejected, [rejected, rejectedCount, &app, &window] {
    const FocusedValues focused = focusedValues(app, window);
    *rejectedCount = focused.library ? focused.library->rejectedPhotoCount() : 0;
    // A count of 1 reads "Delete 1 Rejected Photo…", 3 reads "Delete 3 Rejected Photos…", and 0
    // falls back to the title without a number.
    rejected->setText(*rejectedCount > 0 ? QStringLiteral("Delete %1 Rejected Photo%2…")
                                               .arg(*rejectedCount)
                                               .arg(*rejectedCount == 1 ? QString() : QStringLiteral("s"))
                                         : QStringLiteral("Delete Rejected Photos…"));
    rejected->setEnabled(*rejectedCount > 0);
  });
  // The count starts at 0, so this predicate refuses until the menu has opened over a library with
  // rejects. A refresh between openings only reads the stored number and walks nothing.
  bindLibraryItem(
      rejected, app, window, [rejectedCount](const FocusedValues &) { return *rejectedCount > 0; },
      [](LibraryStore &library) { library.deleteRejectedPhotos(); });

  // An entry whose predicate or check mark reads other library state needs the signal for that
  // state added here.
  LibraryStore &library = app.library();
  state.refreshOn(&library, &LibraryStore::gridSelectionsChanged);
  state.refreshOn(&library, &LibraryStore::gridSelectionChanged);
  state.refreshOn(&library, &LibraryStore::autoAdvanceChanged);
  state.refreshOn(&library.session(), &session::EditSession::photoPathChanged);
}

}  // namespace vornel::shell
