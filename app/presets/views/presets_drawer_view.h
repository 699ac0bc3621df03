#pragma once

// The presets drawer, shown in the inspector's place in Develop: "Original",
// the user's presets and the built-in families as preview tiles or rows,
// with search, a preview on the canvas under the pointer, one-click apply,
// the applied preset's description and strength, saving the current grade,
// and the management of the user's presets. It holds no document state: it
// reads and drives the edit session and the preset store.

#include "bridge/preset_info.h"
#include "kit/toast_kind.h"
#include "presets/preset_asset.h"
#include "presets/preset_previews.h"
#include "presets/views/preset_drawer_dialogs.h"

#include <QFuture>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace vornel::session {
class EditSession;
}
namespace vornel::shell {
class AppDefaults;
}
namespace vornel::kit {
class SegmentedWell;
class StrengthRow;
}

namespace vornel::presets {

class PresetEntry;
class PresetStore;
class PresetThumbnail;

class PresetsDrawerView : public QWidget {
  Q_OBJECT

 public:
  // What the drawer takes from the library around it.
  struct Sources {
    std::function<QList<bridge::PresetInfo>()> builtIns;
    std::function<void(const QString &text, kit::ToastKind kind)> setStatus;
    // None leaves the save button out.
    std::function<void()> saveCurrentAsPreset;
    std::function<QFuture<QImage>(const QString &path, int maxPixel)> fileThumbnail;
  };

  static constexpr int originalThumbnailPixels = 220;

  PresetsDrawerView(session::EditSession &session, PresetStore &store, shell::AppDefaults &settings, Sources sources,
                    PresetDrawerDialogs dialogs, QWidget *parent = nullptr);

  // The built-in list changed.
  void builtInsChanged();

  void importPresets();
  void exportPresets();
  void promptRename(const PresetAsset &asset);
  void promptMove(const PresetAsset &asset);
  // The context menu of a user preset's row, owned by `parent`.
  QMenu *makeAssetMenu(const PresetAsset &asset, QWidget *parent);

  QLineEdit *searchField() const { return search_; }
  kit::SegmentedWell *layoutSwitch() const { return layoutSwitch_; }
  QScrollArea *scrollArea() const { return scroll_; }
  QToolButton *closeButton() const { return close_; }
  QLabel *loreLine() const { return lore_; }
  kit::StrengthRow *strengthRow() const { return strengthRow_; }
  QPushButton *saveButton() const { return save_; }
  QMenu *libraryMenu() const { return libraryMenu_; }
  // Every entry now listed, "Original" first.
  QList<PresetEntry *> entries() const;
  const PresetPreviews &previews() const { return previews_; }

 protected:
  void resizeEvent(QResizeEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  QWidget *makeHeader();
  QWidget *makeFooter();
  void rebuildList();
  QWidget *makeAssetRows(const QList<PresetAsset> &assets);
  QWidget *makeBuiltInEntries(const QList<bridge::PresetInfo> &presets, bool grid);
  PresetEntry *makeEntry(const bridge::PresetInfo &preset, const QString &label, bool grid, const QImage &image,
                         const QString &key = {});
  // Tab goes from the search field through the entries to the footer.
  void chainEntries();
  void refreshActive();
  void refreshFooter();
  // The applied preset's line in at most two lines of the drawer's width.
  void showLore();
  void loadPreviews();
  void showPreviewImages();
  QString storedLayout() const;

  session::EditSession &session_;
  PresetStore &store_;
  QPointer<shell::AppDefaults> settings_;
  Sources sources_;
  PresetDrawerDialogs dialogs_;

  QLineEdit *search_ = nullptr;
  kit::SegmentedWell *layoutSwitch_ = nullptr;
  QToolButton *close_ = nullptr;
  QScrollArea *scroll_ = nullptr;
  QLabel *lore_ = nullptr;
  kit::StrengthRow *strengthRow_ = nullptr;
  QPushButton *save_ = nullptr;
  QMenu *libraryMenu_ = nullptr;

  struct Listed {
    QPointer<PresetEntry> entry;
    QString presetName;  // what the open document records when it is applied
    QString key;         // the same entry after a rebuild: a user preset's id, else the preset's name
  };
  QList<Listed> listed_;
  PresetPreviews previews_;
  QImage originalImage_;
  // Counts the loads started; an answer of an earlier one is not wanted.
  quint64 previewRun_ = 0;
};

}  // namespace vornel::presets
