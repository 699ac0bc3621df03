#pragma once

#include <QApplication>

namespace vornel::exporting::testing {

// One widget application for the whole test program, kept to its end.
inline void ensureApplication() {
  if (QApplication::instance()) return;
  static int argc = 1;
  static char name[] = "vornel-export-views";
  static char *argv[] = {name, nullptr};
  static QApplication *application = new QApplication(argc, argv);
  (void)application;
}

}  // namespace vornel::exporting::testing
