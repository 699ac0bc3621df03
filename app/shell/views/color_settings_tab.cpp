/*
 * Shows fixed notes on the colour pipeline and one switch tied to the proof mode library in both
 * directions. A change of the stored key sets the switch from the library, and a click on the
 * switch sets the library's mode. The library may go away before the tab, so it is reached through
 * library().
 */
#include "shell/views/color_settings_tab.h"

#include "basics/app_defaults.h"
#include "basics/proof_mode_library.h"
#include "shell/views/settings_form.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>

namespace vornel::shell {

ColorSettingsTab::ColorSettingsTab(AppDefaults &defaults, ProofModeLibrary *library, QWidget *parent)
    : QWidget(parent), library_(library), libraryObject_(library ? library->libraryObject() : nullptr) {
  setObjectName(QStringLiteral("settings.color"));
  SettingsForm form(this);

  QFormLayout *pipeline = form.section(QStringLiteral("Current pipeline"));
  pipeline->addRow(QStringLiteral("Preview"), new QLabel(QStringLiteral("sRGB (or proofed, below)")));
  pipeline->addRow(QStringLiteral("Export"),
                   new QLabel(QStringLiteral("sRGB · Display P3 · Adobe RGB · ProPhoto RGB")));
  SettingsForm::caption(pipeline,
                        QStringLiteral("Exports carry the ICC profile you pick in the Export sheet. The live canvas "
                                       "defaults to sRGB; enable display matching below, or use View ▸ Proof for a "
                                       "specific delivery target, so the preview approximates what you'll get."));

  QFormLayout *matching = form.section(QStringLiteral("Display matching"));
  matchDisplay_ = new QCheckBox(QStringLiteral("Match the live canvas to the display profile"));
  matchDisplay_->setObjectName(QStringLiteral("settings.color.matchDisplay"));
  matching->addRow(matchDisplay_);
  SettingsForm::caption(matching,
                        QStringLiteral("Soft-proofs the canvas against this computer's display ICC profile — on a "
                                       "wide-gamut screen the preview stops under-representing what a P3/Adobe RGB "
                                       "export will actually look like. View ▸ Proof overrides this with a named "
                                       "delivery target (Adobe RGB, ProPhoto RGB) instead of the live display."));

  // The library records its mode under the proof-mode key, so the key's
  // changes tell this switch about changes made anywhere.
  SettingsForm::follow(defaults, AppStorageKeys::proofMode, matchDisplay_, [this] {
    ProofModeLibrary *current = this->library();
    // Without the blocker, mirroring would write back. If the mode moves from display matching to
    // a named target, unchecking the switch would emit toggled(false) and the handler below would
    // set the mode to off, losing that target.
    const QSignalBlocker quiet(matchDisplay_);
    matchDisplay_->setEnabled(current != nullptr);
    matchDisplay_->setChecked(current && current->proofMode().kind() == bridge::ProofMode::Kind::MatchDisplay);
  });
  connect(matchDisplay_, &QCheckBox::toggled, this, [this](bool on) {
    if (ProofModeLibrary *current = this->library()) {
      // Switching off sets the mode to off; a target chosen before display matching is not brought
      // back.
      current->setProofMode(on ? bridge::ProofMode::matchDisplay() : bridge::ProofMode::off());
    }
  });
  if (libraryObject_) {
    // The end of the library is not a change of the key, so the switch is cleared and disabled
    // here.
    connect(libraryObject_, &QObject::destroyed, matchDisplay_, [this] {
      const QSignalBlocker quiet(matchDisplay_);
      matchDisplay_->setChecked(false);
      matchDisplay_->setEnabled(false);
    });
  }
}

// The raw pointer keeps its old address after the library is destroyed, while the guarded one
// turns null. Callers ask again each time instead of holding on to the result.
ProofModeLibrary *ColorSettingsTab::library() const { return libraryObject_ ? library_ : nullptr; }

}  // namespace vornel::shell
