/*
 * Makes the four settings tabs and then fixes one common size for them and for the window. The
 * tabs must all be added before the measuring starts, because the common page is the largest
 * needed by any of them.
 */
#include "shell/views/settings_window.h"

#include "kit/gui/symbol_icon.h"
#include "shell/views/account_settings_tab.h"
#include "shell/views/color_settings_tab.h"
#include "shell/views/export_settings_tab.h"
#include "shell/views/general_settings_tab.h"
#include "shell/views/settings_form.h"

namespace vornel::shell {

SettingsWindow::SettingsWindow(account::AuthClient &auth, AppDefaults &defaults, ProofModeLibrary *library,
                               QWidget *parent)
    : QTabWidget(parent) {
  setObjectName(QStringLiteral("settings"));
  setDocumentMode(true);
  const QColor tint = palette().color(QPalette::WindowText);
  addTab(new GeneralSettingsTab(defaults), kit::symbolIcon(QStringLiteral("gear"), tint), QStringLiteral("General"));
  addTab(new ColorSettingsTab(defaults, library), kit::symbolIcon(QStringLiteral("swatchpalette"), tint),
         QStringLiteral("Colour Management"));
  addTab(new ExportSettingsTab(defaults), kit::symbolIcon(QStringLiteral("square.and.arrow.up"), tint),
         QStringLiteral("Export"));
  addTab(new AccountSettingsTab(auth, defaults), kit::symbolIcon(QStringLiteral("person.crop.circle"), tint),
         QStringLiteral("Account"));
  // Every tab takes the size of the tallest, so the window opens showing
  // whichever tab is chosen whole and keeps its size from tab to tab.
  QSize page;
  // Width and height grow separately: pages of 480 × 500 and 520 × 360 give 520 × 500. Measuring
  // ends before the next loop fixes any size.
  for (int tab = 0; tab < count(); ++tab) page = page.expandedTo(SettingsForm::wholePageSize(widget(tab)));
  for (int tab = 0; tab < count(); ++tab) widget(tab)->setFixedSize(page);
  // Asked only now, so that the hints count the fixed pages along with the tab bar around them.
  setFixedSize(minimumSizeHint().expandedTo(sizeHint()));
}

}  // namespace vornel::shell
