/*
 * Tests the prompt for a preset name through its blocking call, once by way of the controller and
 * once directly. The call returns only when the prompt is done, so the typing is queued beforehand
 * and happens inside the prompt's own event loop.
 */
#include "../controller/controller_fixture.h"
#include "kit/views/name_prompt.h"
#include "export/views/widget_export_dialogs.h"
#include "widget_application.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace vornel::exporting::testing {
namespace {

using kit::NamePrompt;

// Acts on the prompt once it is up, from inside its modal loop.
void whenPromptShows(std::function<void(NamePrompt &, QLineEdit &)> act) {
  // The zero timer fires once an event loop runs, here the prompt's, so it has to be set before
  // the blocking call. The action is captured by value because the parameter is gone by then.
  QTimer::singleShot(0, [act] {
    auto *prompt = qobject_cast<NamePrompt *>(QApplication::activeModalWidget());
    ASSERT_NE(prompt, nullptr);
    auto *field = prompt->findChild<QLineEdit *>("namePromptField");
    ASSERT_NE(field, nullptr);
    act(*prompt, *field);
  });
}

TEST(NamePrompt, TypingReplacesTheSuggestionAndReturnSaves) {
  ensureApplication();
  QTemporaryDir dir;
  shell::AppDefaults defaults(dir.filePath("settings.json"));
  FakeLibrary library(dir.filePath("sidecars"));
  ExportController controller;
  controller.bind(library, defaults);
  controller.setDialogs(std::make_shared<WidgetExportDialogs>());

  QString shown;
  QSize fieldSize;
  bool saveIsDefault = false;
  whenPromptShows([&](NamePrompt &prompt, QLineEdit &field) {
    // Copied out, because the prompt and its field are not there to be asked after the call
    // returns.
    shown = field.text();
    fieldSize = field.size();
    for (QPushButton *button : prompt.findChildren<QPushButton *>())
      if (button->text() == "Save") saveIsDefault = button->isDefault();
    // The whole suggestion is selected, which is why typing "Web" replaces it.
    EXPECT_EQ(field.selectedText(), field.text());
    QTest::keyClicks(&field, "Web");
    QTest::keyClick(&field, Qt::Key_Return);
  });
  controller.promptSaveCurrentAsPreset();

  EXPECT_EQ(shown, "JPEG · Full");
  EXPECT_EQ(fieldSize, QSize(220, 24));
  EXPECT_TRUE(saveIsDefault);
  ASSERT_EQ(controller.presets().size(), 1);
  EXPECT_EQ(controller.presets()[0].name, "Web");
  EXPECT_EQ(library.statuses, (QList<Status>{{"Saved export preset “Web”", kit::ToastKind::Success}}));
}

TEST(NamePrompt, EscapeChangesNothing) {
  ensureApplication();
  whenPromptShows([](NamePrompt &, QLineEdit &field) {
    QTest::keyClicks(&field, "Ignored");
    QTest::keyClick(&field, Qt::Key_Escape);
  });
  // Text was typed before Escape, yet the answer is nullopt and not "Ignored".
  EXPECT_EQ(NamePrompt::ask(nullptr, "Save Export Preset", "", "JPEG · Full", QSize(220, 24)), std::nullopt);
}

}  // namespace
}  // namespace vornel::exporting::testing
