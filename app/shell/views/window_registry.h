#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <span>

namespace vornel::shell {

// The application's windows: each id is one window at most. Opening an id
// whose window is open brings it forward; closing a window destroys it. A
// new window opens centred on the main window. Escape closes the windows
// that are done with as a dialog is.
class WindowRegistry : public QObject {
  Q_OBJECT

 public:
  struct Scene {
    QString id;
    QString title;
    bool closesOnEscape = false;
  };
  // "main", "about", "shortcuts", "command-palette", "second-display" and
  // "settings", with their window titles.
  static std::span<const Scene> scenes();
  static QString title(const QString &id);

  explicit WindowRegistry(QObject *parent = nullptr);

  using Factory = std::function<QWidget *()>;
  void setFactory(const QString &id, Factory factory);

  // The open window of the id, else a new one from its factory, shown and
  // raised; none for an id without a factory.
  QWidget *open(const QString &id);
  QWidget *window(const QString &id) const;

 signals:
  void opened(const QString &id, QWidget *window);

 private:
  // A new window opens centred on the main window while that is up.
  void placeOverMainWindow(QWidget &window) const;

  QHash<QString, Factory> factories_;
  QHash<QString, QPointer<QWidget>> windows_;
};

}  // namespace vornel::shell
