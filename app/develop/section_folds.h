#pragma once

// Which top-level sections of the Develop inspector are open, kept in the
// settings across launches, one Boolean per section title. The object holds
// nothing but its connection to the settings: every query reads them, so a
// fold written by anyone (a nested section, the settings window, a test)
// shows at once.

#include "kit/binding.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

namespace vornel::shell {
class AppDefaults;
}

namespace vornel::develop {

class SectionFolds : public QObject {
  Q_OBJECT

 public:
  // The inspector's top-level sections, in their order; "Show Only" and
  // "Expand All" fold exactly these.
  static const QStringList &sectionTitles();
  // Whether a section starts open when nothing is stored: Light and Color
  // are, Effects only while a film stock is being applied.
  static bool defaultExpanded(const QString &title, bool filmStock);

  // Over the application's settings unless given others.
  explicit SectionFolds(QObject *parent = nullptr);
  explicit SectionFolds(shell::AppDefaults &settings, QObject *parent = nullptr);

  // The stored Boolean, else `fallback`; a value of another type reads as
  // the fallback. Never stores anything.
  bool isExpanded(const QString &title, bool fallback) const;
  kit::Binding<bool> binding(const QString &title, bool fallback);
  // Opens `only` (every title when none) and closes the other listed
  // titles, with one change notification.
  void solo(const QStringList &titles, const std::optional<QString> &only);

 signals:
  // The stored folds may have changed: readers query again.
  void changed();

 private:
  void store(const QString &title, bool expanded);

  QPointer<shell::AppDefaults> settings_;
  // Own writes announce themselves once, after the last key.
  bool writing_ = false;
};

}  // namespace vornel::develop
