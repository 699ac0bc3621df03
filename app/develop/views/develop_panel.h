#pragma once

// The Develop sidebar: the open photo's versions and its edit history, in
// two foldable sections, or a note while no photo is open. It holds no
// document state; everything it shows and does goes through the session.

#include <QWidget>

#include <functional>
#include <memory>

class QStackedLayout;

namespace vornel::session {
class EditSession;
}

namespace vornel::develop {

class DevelopPanelDialogs;
class HistorySection;
class VersionsSection;

class DevelopPanel : public QWidget {
  Q_OBJECT

 public:
  // `saveAsPreset` asks the library to save the current look as a preset;
  // without one the item is offered disabled. Without dialogs the panel asks
  // through the application's own.
  DevelopPanel(session::EditSession &session, std::function<void()> saveAsPreset,
               std::shared_ptr<DevelopPanelDialogs> dialogs = nullptr, QWidget *parent = nullptr);
  ~DevelopPanel() override;

  void promptForVersionName();

  QWidget *unavailableState() const { return unavailable_; }
  QWidget *sections() const { return sections_; }
  VersionsSection *versionsSection() const { return versions_; }
  HistorySection *historySection() const { return history_; }

 private:
  void followPhoto();

  session::EditSession &session_;
  std::shared_ptr<DevelopPanelDialogs> dialogs_;
  QStackedLayout *pages_;
  QWidget *unavailable_;
  QWidget *sections_;
  VersionsSection *versions_;
  HistorySection *history_;
};

}  // namespace vornel::develop
