#pragma once

#include "kit/views/theme.h"
#include "library/cull_flag.h"

#include <QColor>

namespace vornel::library {

// The colour of a flag's symbol wherever a photo shows its mark.
inline QColor cullFlagTint(CullFlag flag) {
  return flag == CullFlag::reject ? kit::Theme::danger() : kit::Theme::success();
}

}  // namespace vornel::library
