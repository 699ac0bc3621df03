/*
 * Builds the scrolling shell of a settings page and the rows that go into it. The constructor puts
 * the scroll area on the page and keeps its inner column; section() inserts a group box there and
 * hands back its form layout, which the caller fills with rows. wholePageSize() finds that scroll
 * area again from the page alone and measures its content, so it has to be called after the
 * sections are filled. Check boxes and settings are tied both ways, with follow() carrying the
 * direction from setting to box.
 */
#include "shell/views/settings_form.h"

#include "basics/app_defaults.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vornel::shell {

namespace {

constexpr QSize smallestPage(480, 360);

}  // namespace

SettingsForm::SettingsForm(QWidget *page) {
  page->setFixedSize(smallestPage);
  auto *outer = new QVBoxLayout(page);
  outer->setContentsMargins(0, 0, 0, 0);
  auto *scroll = new QScrollArea(page);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto *content = new QWidget(scroll);
  column_ = new QVBoxLayout(content);
  column_->setContentsMargins(16, 12, 16, 12);
  column_->setSpacing(12);
  // The stretch takes the spare height, which keeps the sections at the top. It has to stay the
  // last item: section() counts on it.
  column_->addStretch(1);
  scroll->setWidget(content);
  outer->addWidget(scroll);
}

QSize SettingsForm::wholePageSize(QWidget *page) {
  const auto *scroll = page->findChild<QScrollArea *>();
  if (!scroll || !scroll->widget()) return smallestPage;
  // Captions wrap, so the height is the one at the page's width.
  const QWidget *content = scroll->widget();
  const int height =
      content->hasHeightForWidth() ? content->heightForWidth(smallestPage.width()) : content->sizeHint().height();
  // The sideways scroll bar is off, so content that cannot shrink to 480 must widen the page or be
  // cut. Content with a minimum width of 520 and a height of 300 gives 520 × 360.
  return smallestPage.expandedTo(QSize(content->minimumSizeHint().width(), height));
}

QFormLayout *SettingsForm::section(const QString &title) {
  auto *box = new QGroupBox(title);
  auto *form = new QFormLayout(box);
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  form->setRowWrapPolicy(QFormLayout::DontWrapRows);
  // Just before the stretch: with two sections present the count is 3, so the third goes in at
  // index 2.
  column_->insertWidget(column_->count() - 1, box);
  return form;
}

QLabel *SettingsForm::caption(QFormLayout *form, const QString &text) {
  auto *label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  QFont font = label->font();
  font.setPointSizeF(font.pointSizeF() * 0.85);
  label->setFont(font);
  label->setForegroundRole(QPalette::PlaceholderText);
  form->addRow(label);
  return label;
}

void SettingsForm::follow(AppDefaults &defaults, const QString &key, QWidget *owner, std::function<void()> show) {
  // With `owner` as the context the connection ends when it is destroyed, so a `show` that
  // captured the widget never runs on a dead one.
  QObject::connect(&defaults, &AppDefaults::changed, owner, [key, show](const QString &changed) {
    if (changed == key) show();
  });
  show();
}

QCheckBox *SettingsForm::checkBox(AppDefaults &defaults, const QString &key, const QString &title) {
  auto *box = new QCheckBox(title);
  follow(defaults, key, box, [box, &defaults, key] {
    // Showing a changed setting must not count as a click: unblocked, setChecked would emit
    // toggled and write the value back.
    const QSignalBlocker quiet(box);
    box->setChecked(defaults.truth(key));
  });
  QObject::connect(box, &QCheckBox::toggled, &defaults, [&defaults, key](bool on) { defaults.setValue(key, on); });
  return box;
}

}  // namespace vornel::shell
