/*
 * Maps a toast's kind to its symbol name and tint; celebratory toasts look like successes here.
 */
#include "kit/views/toast_kind_style.h"

#include "kit/views/theme.h"

namespace vornel::kit {

QString toastSystemImage(ToastKind kind) {
  switch (kind) {
    case ToastKind::Success:
    case ToastKind::Celebratory: return QStringLiteral("checkmark.circle.fill");
    case ToastKind::Warning: return QStringLiteral("exclamationmark.triangle.fill");
    case ToastKind::Failure: return QStringLiteral("xmark.octagon.fill");
  }
  // Reached only by a value outside the listed kinds. With no default case, compilers can warn
  // when a new kind is left out of the switch.
  return QStringLiteral("checkmark.circle.fill");
}

QColor toastTint(ToastKind kind) {
  switch (kind) {
    case ToastKind::Success:
    case ToastKind::Celebratory: return Theme::accent();
    case ToastKind::Warning: return Theme::systemOrange();
    case ToastKind::Failure: return Theme::systemRed();
  }
  return Theme::accent();
}

}  // namespace vornel::kit
