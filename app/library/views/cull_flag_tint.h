#pragma once

#include "kit/views/theme.h"
#include "photos/cull_flag.h"

#include <QColor>

namespace vornel::library {

// The colour of a flag's symbol in the views that follow the theme.
inline QColor cullFlagTint(CullFlag flag) {
  switch (flag) {
    case CullFlag::pick: return kit::Theme::success();
    case CullFlag::reject: return kit::Theme::danger();
    case CullFlag::none: break;
  }
  return kit::Theme::textDisabled();
}

// The grid's cells draw a flag in fixed opaque colours of their own,
// whatever the theme.
inline QColor cullFlagNsTint(CullFlag flag) {
  switch (flag) {
    case CullFlag::pick: return QColor(79, 191, 116);
    case CullFlag::reject: return QColor(240, 138, 106);
    case CullFlag::none: break;
  }
  return QColor::fromRgbF(0.34f, 0.34f, 0.34f);
}

}  // namespace vornel::library
