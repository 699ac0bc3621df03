/*
 * Composes the text shown for an error: the operation's name before a fixed phrase, the engine's
 * message unchanged, or a fixed sentence where there is no detail.
 */
#include "bridge/engine_error.h"

namespace vornel::bridge {

QString EngineError::description() const {
  switch (kind_) {
    case Kind::FfiNull: return detail_ + QStringLiteral(" returned no data");
    case Kind::Engine: return detail_;
    case Kind::BadResponse: return detail_ + QStringLiteral(": unexpected response");
    case Kind::GpuInitFailed: return QStringLiteral("GPU init failed \u2014 no compatible GPU found");
    case Kind::NoSession: return QStringLiteral("No active engine session");
  }
  return {};
}

}  // namespace vornel::bridge
