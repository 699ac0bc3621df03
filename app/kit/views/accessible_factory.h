#pragma once

// Widgets that describe themselves to assistive technology through an
// interface of their own install a factory for it. Each factory is
// installed once, by the first widget made, however many follow.

#include <QAccessible>

namespace vornel::kit {

// Installs `factory` the first time it is called for it.
template <QAccessible::InterfaceFactory factory>
void installAccessibleFactory() {
  static const bool installed = (QAccessible::installFactory(factory), true);
  (void)installed;
}

// The factory that describes every widget of class `Widget` (a QObject
// class) through `Interface`, made from the widget.
template <class Widget, class Interface>
QAccessibleInterface *accessibleInterfaceFor(const QString &, QObject *object) {
  auto *widget = qobject_cast<Widget *>(object);
  return widget ? new Interface(widget) : nullptr;
}

template <class Widget, class Interface>
void installAccessibleInterface() {
  installAccessibleFactory<&accessibleInterfaceFor<Widget, Interface>>();
}

}  // namespace vornel::kit
