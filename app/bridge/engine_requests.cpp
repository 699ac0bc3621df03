/*
 * Writes each photo request as one JSON object for the engine. Every to_json starts by assigning a
 * fresh object with the members that are always sent, then adds the rest, partly through two
 * helper templates that work on any request with the members they name. That order matters, since
 * the assignment replaces whatever out held. Optional members go through putIfPresent, except
 * where the value must be adjusted first.
 */
#include "bridge/engine_requests.h"

#include "document/json_support.h"
#include "document/revision.h"

#include <algorithm>

namespace vornel::bridge {

namespace {

// The RAW development settings that every photo request shares.
template <class Request>
void putDevelopSettings(Json &out, const Request &request) {
  // Only the white balance may be left out; the other two settings are written even when they are
  // false and 0.
  putIfPresent(out, "rawWb", request.rawWb);
  out["lensCorrection"] = request.lensCorrection;
  out["manualDistortion"] = request.manualDistortion;
}

// Edit state and crop, which every request but presets and present carries.
template <class Request>
void putEditAndCrop(Json &out, const Request &request) {
  putIfPresent(out, "editState", request.editState);
  putIfPresent(out, "crop", request.crop);
}

}  // namespace

void to_json(Json &out, const RenderReq &request) {
  out = Json{{"photoId", request.photoId}, {"recipe", request.recipe}, {"maxEdge", request.maxEdge}};
  putDevelopSettings(out, request);
  putEditAndCrop(out, request);
  putIfPresent(out, "stamp", request.stamp);
  // Negative numbers are raised to 0, each on its own: x -10 with width 100 is written as 0 and
  // 100.
  if (const std::optional<QRect> &region = request.region)
    out["region"] = Json{{"x", std::max(region->x(), 0)},
                         {"y", std::max(region->y(), 0)},
                         {"width", std::max(region->width(), 0)},
                         {"height", std::max(region->height(), 0)}};
  // Revision 2^32 + 5 is written as 5, so an echoed revision must be compared with the wrapped
  // number.
  out["revision"] = wrappedRevision(request.revision);
}

void to_json(Json &out, const PresentReq &request) {
  out = Json{{"photoId", request.photoId}, {"width", request.width}, {"height", request.height}};
  putIfPresent(out, "recipe", request.recipe);
  putDevelopSettings(out, request);
  putIfPresent(out, "pad", request.pad);
  putIfPresent(out, "scale", request.scale);
  putIfPresent(out, "panX", request.panX);
  putIfPresent(out, "panY", request.panY);
  // A split left of the surface is no split; the engine refuses negatives.
  if (request.splitX) out["splitX"] = std::max<qint64>(*request.splitX, 0);
  putIfPresent(out, "showBefore", request.showBefore);
  // PresentReq has no crop member, so putEditAndCrop would not compile for it.
  putIfPresent(out, "editState", request.editState);
  // Tested by hand because the value has to be wrapped; without a revision the key is left out,
  // not sent as 0.
  if (request.revision) out["revision"] = wrappedRevision(*request.revision);
}

void to_json(Json &out, const ExportReq &request) {
  out = Json{{"photoId", request.photoId}, {"recipe", request.recipe}};
  putDevelopSettings(out, request);
  out["path"] = request.path;
  out["format"] = request.format;
  out["longEdge"] = request.longEdge;
  out["jpegQuality"] = request.jpegQuality;
  putEditAndCrop(out, request);
  putIfPresent(out, "stamp", request.stamp);
  putIfPresent(out, "colorSpace", request.colorSpace);
}

void to_json(Json &out, const HistogramReq &request) {
  out = Json{{"photoId", request.photoId}, {"recipe", request.recipe}};
  putDevelopSettings(out, request);
  putEditAndCrop(out, request);
  out["maxEdge"] = request.maxEdge;
  out["preCurve"] = request.preCurve;
}

void to_json(Json &out, const WaveformReq &request) {
  out = Json{{"photoId", request.photoId}, {"recipe", request.recipe}};
  putDevelopSettings(out, request);
  putEditAndCrop(out, request);
  out["maxEdge"] = request.maxEdge;
  out["mode"] = request.mode;
  out["cols"] = request.cols;
  out["levels"] = request.levels;
}

void to_json(Json &out, const WbReq &request) {
  out = Json{{"photoId", request.photoId}, {"recipe", request.recipe}, {"x", request.x}, {"y", request.y}};
  putDevelopSettings(out, request);
  putEditAndCrop(out, request);
}

// The request names presets instead of carrying a recipe, and has no edit state or crop, so only
// the development settings are added.
void to_json(Json &out, const RenderPresetsReq &request) {
  out = Json{{"photoId", request.photoId}, {"presets", request.presets}, {"maxEdge", request.maxEdge}};
  putDevelopSettings(out, request);
}

}  // namespace vornel::bridge
