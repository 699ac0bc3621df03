/*
 * Builds the views of both workspace modules and hands them to the main window, all tied to one
 * library store and its edit session. The Develop view is put together from parts made here: the
 * inspector, the presets drawer, the bench and the canvas layers are set on it before it goes into
 * its own slot. Store changes reach the views through signal connections, and requests from the
 * views come back through small functions that capture the store by reference. Those functions run
 * long after the slots are filled, so the store must outlive the views that hold them.
 */
#include "shell/views/workspace_slots.h"

#include "develop/views/ai_prompt_zone_view.h"
#include "develop/views/crop_panel.h"
#include "develop/views/cube_file_dialog.h"
#include "develop/views/develop_panel.h"
#include "develop/views/develop_view.h"
#include "develop/views/heal_panel.h"
#include "develop/views/inspector_panel.h"
#include "develop/views/masks_panel.h"
#include "develop/views/metal_canvas_view.h"
#include "library/store/library_store.h"
#include "library/thumbnail_provider.h"
#include "library/views/add_folder_dialog.h"
#include "library/views/develop_status_cluster.h"
#include "library/views/filmstrip_view.h"
#include "library/views/library_grid.h"
#include "library/views/library_grid_view.h"
#include "library/views/presentation_microline.h"
#include "presets/views/ai_card_layer.h"
#include "presets/views/presets_drawer_view.h"
#include "session/edit_session.h"
#include "basics/app_defaults.h"
#include "shell/views/main_window.h"
#include "shell/views/photo_context_menu_view.h"
#include "workspace/views/sidebar_view.h"
#include "workspace/views/workspace_toolbar.h"

namespace vornel::shell {

void fillWorkspaceSlots(MainWindow &window, library::LibraryStore &library) {
  // Each slot is filled here, and nowhere else.
  // One add-folder dialog, modal to the window, for the toolbar's and the
  // sidebar's add buttons and the File menu.
  const auto addFolderPanel = std::make_shared<library::AddFolderDialog>(&window);
  // The window, the toolbar and the sidebar are each given the same shared pointer, so the dialog
  // lives as long as one of them keeps it.
  window.setAddFolderPanel(addFolderPanel);
  window.setToolbar(new workspace::WorkspaceToolbar(library, addFolderPanel));
  window.setSidebar(WorkspaceModule::Library, new workspace::SidebarView(library, addFolderPanel));
  // A new pane on each entry into Library: its thumbnail size is seeded
  // again from the settings and its scoring starts afresh.
  window.setWorkspaceViewMaker(WorkspaceModule::Library, [&library]() -> QWidget * {
    auto *gridView = new library::LibraryGridView(library);
    // gridView is captured by value: a reference to this local variable would dangle as soon as
    // the maker returns.
    gridView->grid().onContextMenu = [&library, gridView](const library::GridContextTargets &clicked,
                                                          const QPoint &globalPos) {
      popUpPhotoContextMenu(clicked, globalPos, library, gridView);
    };
    return gridView;
  });
  // The two functions are matched to the struct's fields by position: opening a photo first, then
  // dropping files. The drop function returns handleDrop's answer to its caller.
  const develop::DevelopLibraryActions developActions{
      [&library] { library.openPhoto(); }, [&library](const QList<QUrl> &urls) { return library.handleDrop(urls); }};
  library.session().setCubeFileChooser(develop::cubeFileDialog(&window));
  auto *developView = new develop::DevelopView(library.session(), developActions);
  auto *inspector = new develop::InspectorPanel(library.session());
  // The inspector is the receiver, so Qt ends the connection when either side is destroyed.
  QObject::connect(&library, &library::LibraryStore::contractChanged, inspector,
                   &develop::InspectorPanel::contractChanged);
  // The inspector gets functions that make panels, not panels. No tool panel is built here, and
  // each call returns a new one on the shared session.
  inspector->setToolPanel(bridge::EditorDestination::Crop,
                          [&library] { return new develop::CropPanel(library.session()); });
  inspector->setToolPanel(bridge::EditorDestination::Masks,
                          [&library] { return new develop::MasksPanel(library.session()); });
  inspector->setToolPanel(bridge::EditorDestination::Heal,
                          [&library] { return new develop::HealPanel(library.session()); });
  developView->setInspectorPanel(inspector);
  developView->setCanvasLayer(develop::CanvasLayer::PresentationCaption,
                              new library::PresentationCaptionLayer(library));
  // The sources are also matched by position: preset list, status message, save prompt, thumbnail.
  // Reordering fields in the struct means reordering these lines.
  presets::PresetsDrawerView::Sources drawerSources{
      [&library] { return library.presets(); },
      [&library](const QString &text, kit::ToastKind kind) { library.setStatus(text, kind); },
      [&library] { library.promptSaveCurrentAsPreset(); },
      [&library](const QString &path, int maxPixel) {
        return library.thumbnails().thumbnail(QUrl::fromLocalFile(path), maxPixel);
      },
  };
  // drawerSources is moved from in this call and must not be used after it.
  auto *drawer = new presets::PresetsDrawerView(library.session(), library.presetStore(), AppDefaults::store(),
                                                std::move(drawerSources), presets::PresetDrawerDialogs::widgets());
  // The presets source is only a function to call and cannot announce that its answer has changed,
  // so the store's signal does that.
  QObject::connect(&library, &library::LibraryStore::presetsChanged, drawer,
                   &presets::PresetsDrawerView::builtInsChanged);
  developView->setPresetsDrawer(drawer);
  presets::AICardLibrary aiCardLibrary;
  aiCardLibrary.presets = &library.presetStore();
  aiCardLibrary.engine = &library.engine();
  // The contract is fetched at each call, not copied here, so the card gets the one in force at
  // that moment.
  aiCardLibrary.contract = [&library] { return library.contract(); };
  aiCardLibrary.setStatus = [&library](const QString &text, std::optional<kit::ToastKind> toast) {
    library.setStatus(text, toast);
  };
  auto *aiZone = new develop::AIPromptZone(
      library.agent(), library.session(), [&library] { return library.contract(); }, AppDefaults::store());
  QObject::connect(&library, &library::LibraryStore::focusAIRequestTokenChanged, aiZone,
                   &develop::AIPromptZone::requestFocus);
  // Leaving the prompt field gives the keyboard back to the canvas. The canvas is also the context
  // object, so the connection ends with it and the captured pointer is not used afterwards.
  QObject::connect(aiZone, &develop::AIPromptZone::fieldLeft, developView->canvas(),
                   [canvas = developView->canvas()] { canvas->setFocus(Qt::OtherFocusReason); });
  developView->setBench(
      new develop::DevelopBench(aiZone, new library::DevelopStatusCluster(library), library.session()));
  // aiCardLibrary has to be filled in completely before this line, which moves it into the layer.
  developView->setCanvasLayer(
      develop::CanvasLayer::AICard,
      new presets::AICardLayer(library.agent(), library.session(), std::move(aiCardLibrary), AppDefaults::store()));
  // Develop is handed a finished widget, not a maker as Library is, so this function builds it
  // just once.
  window.setWorkspaceView(WorkspaceModule::Develop, developView);
  window.setSidebar(WorkspaceModule::Develop,
                    new develop::DevelopPanel(library.session(), [&library] { library.promptSaveCurrentAsPreset(); }));
  auto *filmstrip = new library::FilmstripView(library);
  // The same menu as in the grid, with the filmstrip passed as the last argument in place of the
  // grid view.
  filmstrip->onContextMenu = [&library, filmstrip](const library::GridContextTargets &clicked,
                                                   const QPoint &globalPos) {
    popUpPhotoContextMenu(clicked, globalPos, library, filmstrip);
  };
  window.setFilmstrip(filmstrip);
}

}  // namespace vornel::shell
