#pragma once

#include <array>

namespace vornel::kit {

// A toast's kind, in display order; the kind picks the card's symbol and tint.
enum class ToastKind { Success, Celebratory, Warning, Failure };

inline constexpr std::array<ToastKind, 4> allToastKinds{ToastKind::Success, ToastKind::Celebratory, ToastKind::Warning,
                                                        ToastKind::Failure};

}  // namespace vornel::kit
