/*
 * Reads the ICC profile of the screen in use from a property on the X root window, and signals
 * when the answer may have changed. The query picks a screen, turns its place in Qt's screen list
 * into a property name and fetches the bytes with blocking round trips to the X server. Screen
 * signals are merely passed on as configurationChanged; no profile is cached here, so a listener
 * has to query again.
 */
#include "library/views/display_screen_profile.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace vornel::library {

namespace {

std::optional<QByteArray> rootWindowProperty(xcb_connection_t *connection, const QByteArray &name) {
  // The 1 asks for an existing atom only: a name nobody has published comes back as XCB_ATOM_NONE
  // instead of being created on the server.
  const xcb_intern_atom_cookie_t atomCookie = xcb_intern_atom(connection, 1, quint16(name.size()), name.constData());
  xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(connection, atomCookie, nullptr);
  if (!atom) return std::nullopt;
  const xcb_atom_t property = atom->atom;
  std::free(atom);
  if (property == XCB_ATOM_NONE) return std::nullopt;

  const xcb_screen_t *root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (!root) return std::nullopt;
  // The length counts 32-bit units; profiles are at most a few megabytes.
  const xcb_get_property_cookie_t cookie =
      xcb_get_property(connection, 0, root->root, property, XCB_ATOM_ANY, 0, (64u << 20) / 4);
  // The limit of (64 << 20) / 4 = 16777216 units lets through 64 MiB.
  xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr);
  if (!reply) return std::nullopt;
  std::optional<QByteArray> bytes;
  // A missing or empty property has length 0 and leaves the result unset, so callers get either
  // real bytes or nothing.
  const int length = xcb_get_property_value_length(reply);
  if (length > 0) bytes = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)), length);
  std::free(reply);
  return bytes;
}

}  // namespace

DisplayScreenProfile::DisplayScreenProfile(QObject *parent) : ScreenProfileSource(parent) {
  for (QScreen *screen : QGuiApplication::screens()) watch(screen);
  connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
    watch(screen);
    emit configurationChanged();
  });
  connect(qGuiApp, &QGuiApplication::screenRemoved, this, &ScreenProfileSource::configurationChanged);
  connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &ScreenProfileSource::configurationChanged);
}

void DisplayScreenProfile::watch(QScreen *screen) {
  connect(screen, &QScreen::geometryChanged, this, &ScreenProfileSource::configurationChanged);
  connect(screen, &QScreen::logicalDotsPerInchChanged, this, &ScreenProfileSource::configurationChanged);
  connect(screen, &QScreen::physicalDotsPerInchChanged, this, &ScreenProfileSource::configurationChanged);
}

std::optional<QByteArray> DisplayScreenProfile::screenProfile() const {
  auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return std::nullopt;
  QWindow *focus = QGuiApplication::focusWindow();
  // Without a focused window the primary screen stands in.
  QScreen *screen = focus && focus->screen() ? focus->screen() : QGuiApplication::primaryScreen();
  if (!screen) return std::nullopt;
  // Index 0 reads "_ICC_PROFILE" and index 1 "_ICC_PROFILE_1"; an index of -1 also falls back to
  // the plain name.
  const qsizetype index = QGuiApplication::screens().indexOf(screen);
  const QByteArray name =
      index > 0 ? QByteArrayLiteral("_ICC_PROFILE_") + QByteArray::number(index) : QByteArrayLiteral("_ICC_PROFILE");
  return rootWindowProperty(x11->connection(), name);
}

}  // namespace vornel::library
