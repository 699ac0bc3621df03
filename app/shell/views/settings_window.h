#pragma once

#include <QTabWidget>

namespace vornel::account {
class AuthClient;
}

namespace vornel::shell {

class AppDefaults;
class ProofModeLibrary;

// The settings window: General, Colour Management, Export and Account.
// Every control writes its setting at once and follows its changes; the
// library is the one focused when the window was made (none: display
// matching is off and disabled) and stays its library while it is open.
class SettingsWindow : public QTabWidget {
  Q_OBJECT

 public:
  SettingsWindow(account::AuthClient &auth, AppDefaults &defaults, ProofModeLibrary *library,
                 QWidget *parent = nullptr);
};

}  // namespace vornel::shell
