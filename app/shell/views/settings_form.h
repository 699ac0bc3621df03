#pragma once

#include <QSize>
#include <QString>

#include <functional>

class QCheckBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace vornel::shell {

class AppDefaults;

// The pieces every settings tab is made of: a page of at least 480 × 360
// that scrolls when its sections are taller, titled sections with a form
// layout each, and secondary captions.
class SettingsForm {
 public:
  explicit SettingsForm(QWidget *page);

  // A titled section (no title: a bare one) added below the others.
  QFormLayout *section(const QString &title = {});
  // A word-wrapped caption in the secondary colour, spanning the form.
  static QLabel *caption(QFormLayout *form, const QString &text);

  // The page size that shows every section of the page whole: at least
  // 480 × 360, taller when the sections need it.
  static QSize wholePageSize(QWidget *page);

  // Runs `show` now and whenever the key changes, while `owner` lives.
  static void follow(AppDefaults &defaults, const QString &key, QWidget *owner, std::function<void()> show);
  // A check box that writes the truth key at once and follows it.
  static QCheckBox *checkBox(AppDefaults &defaults, const QString &key, const QString &title);

 private:
  QVBoxLayout *column_;
};

}  // namespace vornel::shell
