#pragma once

#include "basics/workspace_module.h"

#include <QObject>

namespace vornel::shell {

class AppDefaults;

// The sidebar column's width limits, in pixels.
namespace SidebarGeometry {
inline constexpr int defaultWidth = 200;
inline constexpr int minWidth = 180;
inline constexpr int maxWidth = 320;
}  // namespace SidebarGeometry

// The detail column never gets narrower than this.
inline constexpr int detailMinimumWidth = 720;

// What decides whether the sidebar column and the filmstrip show.
struct WorkspaceModes {
  WorkspaceModule module = WorkspaceModule::Library;
  bool canvasOnly = false;
  bool presentation = false;
  bool hidesChrome() const { return canvasOnly || presentation; }
};

// Whether each module's sidebar is open: the Develop one kept in the
// settings across launches, the Library one only while the window lives
// (it starts open). Canvas-only mode and presentation hide the column
// without touching either flag.
class SidebarColumnState : public QObject {
  Q_OBJECT

 public:
  explicit SidebarColumnState(AppDefaults &defaults, QObject *parent = nullptr);

  bool isOpen(WorkspaceModule module) const;
  void setOpen(WorkspaceModule module, bool open);
  void toggle(WorkspaceModule module) { setOpen(module, !isOpen(module)); }

  // Whether the column shows in these modes.
  bool columnShown(const WorkspaceModes &modes) const;
  // What the column now shows, as the user or the layout left it: the
  // module's flag follows, unless the modes hide the column anyway.
  void record(const WorkspaceModes &modes, bool columnShown);

 signals:
  void changed();

 private:
  AppDefaults &defaults_;
  bool librarySidebarOpen_ = true;
};

// The filmstrip shows under Develop when the user asked for it and neither
// canvas-only mode nor presentation is on.
bool filmstripVisible(const WorkspaceModes &modes, bool filmstripShown);

}  // namespace vornel::shell
