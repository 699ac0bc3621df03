// The program's file dialogs, each run as the program runs it and answered
// as a user does: where each starts, after a choice made in another.

#include "develop/views/cube_file_dialog.h"
#include "export/views/widget_export_dialogs.h"
#include "library/views/add_folder_dialog.h"
#include "library/views/file_dialog_open_panel.h"
#include "library/views/widget_library_dialogs.h"
#include "presets/views/preset_drawer_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace vornel::shell {
namespace {

// A dialog as the program opens it; what it answered.
using Chooser = std::function<std::optional<QString>()>;

struct Answer {
  QString startedIn;
  std::optional<QString> chosen;
};

// Runs the chooser and answers its dialog by typing `path` whole into the
// name field and accepting: the dialog never shows the chosen folder.
Answer answer(const Chooser &chooser, const QString &path) {
  Answer seen;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    if (!dialog) return;
    poll.stop();
    seen.startedIn = dialog->directory().absolutePath();
    dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
    QMetaObject::invokeMethod(dialog, "accept");
  });
  poll.start();
  seen.chosen = chooser();
  return seen;
}

std::optional<QString> firstPath(const std::optional<QList<QUrl>> &urls) {
  if (!urls || urls->isEmpty()) return std::nullopt;
  return urls->first().toLocalFile();
}

// Each purpose has its own memory: a chooser starts where the last one of
// its kind was left, whichever other dialogs were used in between. Single
// exports and batches share theirs, as do preset imports and exports.
TEST(FileChoosers, EachStartsWhereTheLastOfItsKindWasLeft) {
  QTemporaryDir dir;
  const QString root = QDir(dir.path()).canonicalPath();
  exporting::WidgetExportDialogs exports;
  library::WidgetLibraryDialogs library;
  const presets::PresetDrawerDialogs presetDialogs = presets::PresetDrawerDialogs::widgets();
  const Chooser lut = develop::cubeFileDialog(nullptr);
  const Chooser photo = [] {
    const std::optional<QUrl> url = library::FileDialogOpenPanel().choosePhoto();
    return url ? std::optional(url->toLocalFile()) : std::nullopt;
  };
  const Chooser folders = [] { return firstPath(library::AddFolderDialog().chooseFolders()); };
  const Chooser backup = [&] { return library.chooseFolder(QStringLiteral("Back up"), QStringLiteral("Back Up")); };
  const Chooser single = [&] {
    return exports.chooseSaveFile(QStringLiteral("a.jpg"), QStringLiteral("JPEG (*.jpg)"), QStringLiteral("jpg"));
  };
  const Chooser batch = [&] {
    return exports.chooseFolder(QStringLiteral("Choose a folder for 2 exported photos"), QStringLiteral("Export Here"));
  };
  const Chooser importPresets = [&] { return presetDialogs.chooseImportFile(nullptr); };
  const Chooser exportPresets = [&] { return presetDialogs.chooseExportFile(nullptr); };

  // Each step chooses a path (made beforehand when it is to be opened); the
  // next step of the row starts in the folder it holds, or in it when it is a
  // folder.
  struct Step {
    Chooser chooser;
    QString path;
    QString folder;
  };
  struct Row {
    const char *kind;
    QList<Step> steps;
  };
  const auto file = [&](const Chooser &chooser, const QString &relative, bool exists) {
    const QString path = root + QLatin1Char('/') + relative;
    EXPECT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    if (exists) {
      QFile made(path);
      EXPECT_TRUE(made.open(QIODevice::WriteOnly));
    }
    return Step{chooser, path, QFileInfo(path).absolutePath()};
  };
  const auto folder = [&](const Chooser &chooser, const QString &relative) {
    const QString path = root + QLatin1Char('/') + relative;
    EXPECT_TRUE(QDir().mkpath(path));
    return Step{chooser, path, path};
  };
  const Row rows[] = {
      {"creative LUT",
       {file(lut, "luts/a.cube", true), file(lut, "luts/film/b.cube", true), file(lut, "c.cube", true)}},
      {"photo to open", {file(photo, "shoot/a.jpg", true), file(photo, "shoot/day2/b.jpg", true)}},
      {"folders to add", {folder(folders, "cards/one"), folder(folders, "cards/two")}},
      {"edits backup", {folder(backup, "backups"), folder(backup, "backups/older")}},
      {"export destination",
       {file(single, "out/a.jpg", false), folder(batch, "out/batch"), file(single, "out/batch/b.jpg", false)}},
      {"preset file",
       {file(exportPresets, "presets/mine.json", false), file(importPresets, "presets/theirs.json", true),
        file(exportPresets, "presets/theirs.json.copy", false)}},
  };
  // One round over every kind per step, so each kind's memory has to
  // outlast the others' choices.
  for (qsizetype step = 0; step < 3; ++step) {
    for (const Row &row : rows) {
      if (step >= row.steps.size()) continue;
      SCOPED_TRACE(std::string(row.kind) + ", step " + std::to_string(step));
      const Answer seen = answer(row.steps[step].chooser, row.steps[step].path);
      EXPECT_EQ(seen.chosen.value_or(QStringLiteral("(nothing)")).toStdString(), row.steps[step].path.toStdString());
      if (step > 0) EXPECT_EQ(seen.startedIn.toStdString(), row.steps[step - 1].folder.toStdString());
    }
  }
}

}  // namespace
}  // namespace vornel::shell
