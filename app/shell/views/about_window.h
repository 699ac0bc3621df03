#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace vornel::shell {

// "Version 1.4.0 (212)"; a missing value shows as "—".
QString aboutVersionLine(const QString &version, const QString &build);
// The notices file's text, or the sentence saying where to find it.
QString noticesText(const QString &path);

// The About window: icon, name, tagline, version, the update check (when one
// is given) and the acknowledgements.
class AboutWindow : public QWidget {
  Q_OBJECT

 public:
  explicit AboutWindow(std::function<void()> onCheckForUpdates, QWidget *parent = nullptr);

 private:
  void showNotices();
};

}  // namespace vornel::shell
