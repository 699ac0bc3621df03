#pragma once

// The Versions part of the Develop sidebar: the Named and Automatic tabs,
// the save row, one row per version (restore, hold-to-preview, delete and a
// context menu) and the alerts that rename, name or delete versions.

#include "document/photo_version.h"

#include <QAbstractButton>
#include <QHash>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace vornel::session {
class EditSession;
}

namespace vornel::kit {
class SegmentedWell;
class SymbolButton;
}  // namespace vornel::kit

namespace vornel::develop {

class DevelopPanelDialogs;
class VersionRow;

enum class VersionTab { Named, Automatic };

// The versions a tab lists: automatic or named, newest first, versions of
// the same time in the session's order.
QList<bridge::PhotoVersion> versionsForTab(const QList<bridge::PhotoVersion> &versions, VersionTab tab);

class VersionsSection : public QWidget {
  Q_OBJECT

 public:
  VersionsSection(session::EditSession &session, DevelopPanelDialogs &dialogs, std::function<void()> saveAsPreset,
                  QWidget *parent = nullptr);

  // Asks for a name and saves a named version of the current document.
  void promptForVersionName();

  VersionTab tab() const { return tab_; }
  kit::SegmentedWell *tabPicker() const { return tabPicker_; }
  QPushButton *saveButton() const { return saveButton_; }
  QToolButton *moreButton() const { return moreButton_; }
  QLabel *emptyLine() const { return emptyLine_; }
  QPushButton *deleteAllButton() const { return deleteAllButton_; }
  // The shown rows, top first.
  QList<VersionRow *> rows() const;

 private:
  void setTab(VersionTab tab);
  void rebuild();
  void promptRename(const bridge::PhotoVersion &version);
  void promptSaveAsNamed(const bridge::PhotoVersion &version);
  void confirmDeleteAllAutomatic();

  session::EditSession &session_;
  DevelopPanelDialogs &dialogs_;
  VersionTab tab_ = VersionTab::Named;
  kit::SegmentedWell *tabPicker_;
  QWidget *saveRow_;
  QPushButton *saveButton_;
  QToolButton *moreButton_;
  QLabel *emptyLine_;
  QWidget *list_;
  QVBoxLayout *listLayout_;
  QWidget *deleteAllRow_;
  QPushButton *deleteAllButton_;
  // Rows kept by version id across rebuilds, so a hold in progress is not
  // cut short when a thumbnail arrives.
  QHash<QString, VersionRow *> rowsById_;
};

// The eye that shows a version while it is pressed. The preview lasts exactly
// as long as the press: a release, a hide, the window losing focus or the
// eye going away all end it, so no edit lands in the previewed document.
class PreviewEye : public QWidget {
  Q_OBJECT

 public:
  PreviewEye(std::function<void()> begin, std::function<void()> end, QWidget *parent = nullptr);
  ~PreviewEye() override;

  bool isHolding() const { return holding_; }
  QSize sizeHint() const override { return {22, 22}; }

 protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void hideEvent(QHideEvent *event) override;
  bool event(QEvent *event) override;

 private:
  void release();

  std::function<void()> begin_;
  std::function<void()> end_;
  bool holding_ = false;
};

// One version: the card that restores it, the eye, the delete symbol and the
// context menu.
class VersionRow : public QWidget {
  Q_OBJECT

 public:
  struct Actions {
    std::function<void()> restore;
    std::function<void()> beginPreview;
    std::function<void()> endPreview;
    std::function<void()> remove;
    std::function<void()> renameOrName;
  };

  VersionRow(const bridge::PhotoVersion &version, Actions actions, QWidget *parent = nullptr);

  void setVersion(const bridge::PhotoVersion &version);
  const bridge::PhotoVersion &version() const { return version_; }
  QAbstractButton *card() const { return card_; }
  PreviewEye *eye() const { return eye_; }
  kit::SymbolButton *deleteButton() const { return delete_; }
  // The context menu's entries for the version as it stands now.
  std::unique_ptr<QMenu> makeContextMenu();

 protected:
  void contextMenuEvent(QContextMenuEvent *event) override;

 private:
  bridge::PhotoVersion version_;
  Actions actions_;
  QAbstractButton *card_;
  PreviewEye *eye_;
  kit::SymbolButton *delete_;
};

}  // namespace vornel::develop
