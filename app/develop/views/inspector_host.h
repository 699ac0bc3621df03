#pragma once

// The Develop inspector's frame, docked beside the canvas or floating over
// it: the resize handle on its leading edge, and the inspector panel, or the
// presets drawer while Presets is shown with a photo open. The panel and the
// drawer are installed by the parts that build them.

#include <QPointer>
#include <QWidget>

namespace vornel::session {
class EditSession;
}

namespace vornel::develop {

class InspectorResizeHandle;

class InspectorHost : public QWidget {
  Q_OBJECT

 public:
  InspectorHost(session::EditSession &session, InspectorResizeHandle *handle, QWidget *parent = nullptr);

  void setPanel(QWidget *panel);
  void setPresetsDrawer(QWidget *drawer);
  // What the host shows now: the drawer, the panel, or nothing installed.
  QWidget *shownContent() const;

  void setFloating(bool floating);
  bool isFloating() const { return floating_; }
  InspectorResizeHandle *resizeHandle() const { return handle_; }

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  void install(QPointer<QWidget> &slot, QWidget *content);
  void refresh();

  session::EditSession &session_;
  InspectorResizeHandle *handle_;
  QWidget *column_;
  QPointer<QWidget> panel_;
  QPointer<QWidget> drawer_;
  bool floating_ = false;
};

}  // namespace vornel::develop
