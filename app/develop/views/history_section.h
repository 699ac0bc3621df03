#pragma once

// The History part of the Develop sidebar: the newest steps of the open
// photo's history, the current one marked, each with its exact changes on
// request; a click jumps, an Alt-click on an earlier step discards what came
// after it.

#include "document/history_step.h"

#include <QAbstractButton>
#include <QHash>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QPushButton;
class QVBoxLayout;

namespace vornel::session {
class EditSession;
}

namespace vornel::develop {

class DevelopPanelDialogs;
class HistoryRow;

enum class StepPosition { Past, Current, Future };

class HistorySection : public QWidget {
  Q_OBJECT

 public:
  static constexpr int maxRows = 60;

  // `promptForVersionName` saves a version of the document made current.
  HistorySection(session::EditSession &session, DevelopPanelDialogs &dialogs,
                 std::function<void()> promptForVersionName, QWidget *parent = nullptr);

  // The shown rows, newest first.
  QList<HistoryRow *> rows() const;
  QLabel *emptyLine() const { return emptyLine_; }
  QLabel *limitLine() const { return limitLine_; }
  QPushButton *clearButton() const { return clearButton_; }
  void toggleExpanded(const QString &stepId);

  void rebuild();

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  // A commit moves the history and its index at once, and a folded section
  // shows nothing: one build per turn of the event loop, and none while
  // hidden.
  void scheduleRebuild();

  // A step's changes against the step before it; kept per pair of ids,
  // since a step's document never changes.
  const QList<bridge::HistoryChange> &changesAt(int index);
  void confirmClear();

  session::EditSession &session_;
  DevelopPanelDialogs &dialogs_;
  std::function<void()> promptForVersionName_;
  QSet<QString> expanded_;
  QHash<QString, QList<bridge::HistoryChange>> changes_;
  QLabel *emptyLine_;
  QWidget *list_;
  QVBoxLayout *listLayout_;
  QLabel *limitLine_;
  QWidget *clearRow_;
  QPushButton *clearButton_;
  bool stale_ = true;
  bool rebuildPosted_ = false;
};

// One step: its button (dot and text), the disclosure of its changes, and
// the change lines when open.
class HistoryRow : public QWidget {
  Q_OBJECT

 public:
  struct Actions {
    std::function<void()> jump;
    std::function<void()> discardLater;
    std::function<void()> jumpAndSaveVersion;
    std::function<void()> toggleExpanded;
  };

  HistoryRow(const bridge::HistoryStep &step, StepPosition position, const QList<bridge::HistoryChange> &changes,
             bool expanded, Actions actions, QWidget *parent = nullptr);

  const QString &stepId() const { return stepId_; }
  StepPosition position() const { return position_; }
  QString stepText() const { return stepText_; }
  QAbstractButton *stepButton() const { return stepButton_; }
  QAbstractButton *disclosure() const { return disclosure_; }
  // The change lines shown, as "label  before → after".
  QStringList changeLines() const;

  // The context menu's entries for the step as it stands now.
  std::unique_ptr<QMenu> makeContextMenu();
  // A click with these modifiers: Alt (or Ctrl+Alt) on an earlier step
  // discards the later ones, anything else jumps.
  void activate(Qt::KeyboardModifiers modifiers);

 protected:
  void contextMenuEvent(QContextMenuEvent *event) override;

 private:
  QString stepId_;
  StepPosition position_;
  QString stepText_;
  Actions actions_;
  QAbstractButton *stepButton_;
  QAbstractButton *disclosure_ = nullptr;
  QList<QWidget *> changeRows_;
};

}  // namespace vornel::develop
