/*
 * Reads and writes the open state of inspector sections straight through the settings, with no
 * copy of its own to go stale. A settings key with the section prefix that changes elsewhere is
 * passed on as changed(). Writes made here go through store(), which mutes that relay, so its
 * callers emit changed() themselves once they are done.
 */
#include "develop/section_folds.h"

#include "basics/app_defaults.h"

namespace vornel::develop {

const QStringList &SectionFolds::sectionTitles() {
  static const QStringList titles{"Scope",  "Light",  "Color",        "Effects",
                                  "Detail", "Optics", "Creative LUT", "Date Stamp"};
  return titles;
}

bool SectionFolds::defaultExpanded(const QString &title, bool filmStock) {
  if (title == QLatin1StringView("Effects")) return filmStock;
  return title == QLatin1StringView("Light") || title == QLatin1StringView("Color");
}

SectionFolds::SectionFolds(QObject *parent) : SectionFolds(shell::AppDefaults::store(), parent) {}

SectionFolds::SectionFolds(shell::AppDefaults &settings, QObject *parent) : QObject(parent), settings_(&settings) {
  connect(&settings, &shell::AppDefaults::changed, this, [this](const QString &key) {
    if (!writing_ && key.startsWith(shell::AppStorageKeys::sectionExpandedPrefix)) emit changed();
  });
}

bool SectionFolds::isExpanded(const QString &title, bool fallback) const {
  return settings_ ? settings_->sectionExpanded(title, fallback) : fallback;
}

kit::Binding<bool> SectionFolds::binding(const QString &title, bool fallback) {
  // The binding may outlive this object; reading then gives the fallback and writing does nothing.
  const QPointer<SectionFolds> self(this);
  return {
      [self, title, fallback] { return self ? self->isExpanded(title, fallback) : fallback; },
      [self, title](bool expanded) {
        if (!self) return;
        self->store(title, expanded);
        emit self->changed();
      },
  };
}

void SectionFolds::solo(const QStringList &titles, const std::optional<QString> &only) {
  // With "Light" as `only`, Light is stored as true and the other titles as false; titles outside
  // the list keep their stored value.
  for (const QString &title : titles) store(title, !only || title == *only);
  emit changed();
}

void SectionFolds::store(const QString &title, bool expanded) {
  if (!settings_) return;
  // Set around the write so that a notification raised during it is not relayed as well.
  writing_ = true;
  settings_->setSectionExpanded(title, expanded);
  writing_ = false;
}

}  // namespace vornel::develop
