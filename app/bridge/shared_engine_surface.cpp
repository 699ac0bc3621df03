/*
 * Connects a drawing layer to the engine session, resizes it and sets the display profile, passing
 * sizes and profiles as small JSON texts. Attaching and detaching run as worker jobs and share
 * core->attachedLayer, which holds the layer while the engine may draw into it. Resizing and the
 * profile go through runVoid and leave that field alone.
 */
#include "bridge/engine_answer.h"
#include "bridge/shared_engine.h"

namespace vornel::bridge {

namespace {

std::string surfaceSize(quint32 width, quint32 height) {
  return "{\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) + "}";
}

}  // namespace

EngineFuture<Done> SharedEngine::attachSurface(std::shared_ptr<void> layer, quint32 width, quint32 height) {
  if (!isReady()) return failed<Done>(EngineError::noSession());
  // The job holds its own reference to the layer, so the caller may drop its copy at once; core is
  // a plain pointer and must outlive the job.
  return onWorker([core = core_.get(), layer = std::move(layer),
                   request = surfaceSize(width, height)]() -> EngineResult<Done> {
    const QString op = QStringLiteral("attachSurface");
    const auto answer = ffiCall(core->calls, request, [&](const char *input) {
      return core->calls.session_attach_surface(core->session, layer.get(), input);
    });
    const auto object = answer ? jsonDict(*answer) : std::nullopt;
    if (object) {
      const auto err = object->find("err");
      // A refused attach ("surface already attached") leaves the surface in use.
      if (err != object->end() && err->is_string())
        return EngineError::engine(QString::fromStdString(err->get<std::string>()));
      if (object->contains("ok")) {
        // Kept only after an "ok", because the job's own reference ends with the job.
        core->attachedLayer = layer;
        return Done{};
      }
    }
    // An answer that cannot be read does not tell whether the engine kept the
    // layer; detach so that it never draws into one nobody keeps alive.
    core->calls.session_detach_surface(core->session);
    core->attachedLayer.reset();
    return EngineError::ffiNull(op);
  });
}

QFuture<void> SharedEngine::detachSurface() {
  if (!isReady()) return QtFuture::makeReadyFuture();
  return onWorker([core = core_.get()] {
    // Detach first: dropping the reference earlier could free the layer while the engine still
    // draws.
    core->calls.session_detach_surface(core->session);
    core->attachedLayer.reset();
  });
}

EngineFuture<Done> SharedEngine::resizeSurface(quint32 width, quint32 height) {
  return runVoid(QStringLiteral("resizeSurface"), EncodedJson{surfaceSize(width, height), {}},
                 calls_.session_resize_surface);
}

EngineFuture<Done> SharedEngine::setDisplayProfile(const std::optional<QByteArray> &iccData,
                                                   std::optional<DisplayProofSpace> space) {
  // A non-empty ICC profile wins over the space; an empty one counts as none, and with neither the
  // engine gets {}.
  std::string request = "{}";
  if (iccData && !iccData->isEmpty())
    request = "{\"iccBase64\":" + jsonStringLiteral(QString::fromLatin1(iccData->toBase64())) + "}";
  else if (space)
    request = "{\"space\":" + jsonStringLiteral(displayProofSpaceText(*space)) + "}";
  return runVoid(QStringLiteral("setDisplayProfile"), EncodedJson{request, {}}, calls_.session_set_display_profile);
}

}  // namespace vornel::bridge
