/*
 * Adds to the store fixture a folder panel that answers from a script and a helper that opens a
 * photo through the scripted engine. Tests set the panel's choice before an action and read its
 * counter and warnings after.
 */
#pragma once

#include "../../shell/qt_application_environment.h"
#include "bridge/engine_replies.h"
#include "library/add_folder_panel.h"
#include "session/edit_session.h"
#include "store_fixture.h"

#include <QApplication>

namespace vornel::workspace::test {

// The add-folder panel as the test scripts it.
class ScriptedFolderPanel final : public library::AddFolderPanel {
 public:
  std::optional<QList<QUrl>> chooseFolders() override {
    ++asked;
    return choice;
  }
  void showWarning(const QString &message, const QString &) override { warnings.append(message); }

  std::optional<QList<QUrl>> choice;
  int asked = 0;
  QStringList warnings;
};

class WorkspaceFixture : public library::test::StoreFixture {
 protected:
  void SetUp() override { makeStore(); }

  // Opens a photo in Develop through the scripted engine and waits for it.
  void openPhoto(const QString &name) {
    const library::LibraryPhoto p = photo(name, 10, true);
    store->open(p);
    // The answer can only follow store->open(), which makes the request that last() picks up.
    engine->opens.last().answer(bridge::PhotoMeta{.id = "engine-" + name, .name = name, .width = 600, .height = 400});
    ASSERT_TRUE(waitFor([&] { return store->session().photoPath() == p.id; }));
  }

  std::shared_ptr<ScriptedFolderPanel> panelPointer = std::make_shared<ScriptedFolderPanel>();
  // Bound to the object behind panelPointer, so it must be declared after it: members are
  // initialised in order of declaration.
  ScriptedFolderPanel &panel = *panelPointer;
};

}  // namespace vornel::workspace::test
