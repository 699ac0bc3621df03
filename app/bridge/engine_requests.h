#pragma once

// The photo requests the application sends to the engine. They are only
// written, never read: JsonCodec turns each into one JSON object whose keys
// are the member names; an optional member without a value is left out.

#include "document/crop.h"
#include "document/edit_state.h"
#include "document/json_fwd.h"
#include "document/raw_white_balance.h"
#include "document/recipe.h"
#include "document/stamp.h"

#include <QList>
#include <QRect>
#include <QString>

#include <optional>

namespace vornel::bridge {

// A rendered PNG (render) or pixel buffer (renderRaw) of the photo.
struct RenderReq {
  QString photoId{};
  Recipe recipe{};
  qint64 maxEdge = 0;  // longest edge; the engine only scales down, 0 is full size
  std::optional<RawWhiteBalanceM> rawWb{};
  bool lensCorrection = false;
  double manualDistortion = 0;
  std::optional<EditStateM> editState{};
  std::optional<CropM> crop{};
  std::optional<StampM> stamp{};
  // Only this part of the picture, in its pixels at the size maxEdge gives;
  // none: all of it.
  std::optional<QRect> region{};
  quint64 revision = 0;  // echoed in the answer; written modulo 2^32
};

// Draw the photo into the attached surface. Without a recipe the engine only
// redraws its last graded frame at the new placement.
struct PresentReq {
  QString photoId{};
  std::optional<Recipe> recipe{};
  qint64 width = 0;  // 0: the attached surface's own size
  qint64 height = 0;
  std::optional<RawWhiteBalanceM> rawWb{};
  bool lensCorrection = false;
  double manualDistortion = 0;
  std::optional<double> pad{};     // inset on every side, surface pixels
  std::optional<double> scale{};   // surface pixels per image pixel (zoom)
  std::optional<double> panX{};    // image centre offset, surface pixels, right
  std::optional<double> panY{};    // down
  std::optional<qint64> splitX{};  // left of it the unedited rendering; written at least 0
  std::optional<bool> showBefore{};
  std::optional<EditStateM> editState{};
  std::optional<quint64> revision{};  // written modulo 2^32
};

// Render at output size and write a file.
struct ExportReq {
  QString photoId{};
  Recipe recipe{};
  std::optional<RawWhiteBalanceM> rawWb{};
  bool lensCorrection = false;
  double manualDistortion = 0;
  QString path{};
  QString format{};        // "jpg", "png", "png16", "tiff"…
  qint64 longEdge = 0;     // 0: full size
  qint64 jpegQuality = 0;  // 1…100
  std::optional<EditStateM> editState{};
  std::optional<CropM> crop{};
  std::optional<StampM> stamp{};
  std::optional<QString> colorSpace{};  // "srgb", "displayP3", "adobeRgb" or "proPhoto"
};

struct HistogramReq {
  QString photoId{};
  Recipe recipe{};
  std::optional<RawWhiteBalanceM> rawWb{};
  bool lensCorrection = false;
  double manualDistortion = 0;
  std::optional<EditStateM> editState{};
  std::optional<CropM> crop{};
  qint64 maxEdge = 0;
  bool preCurve = false;  // analyse before curves, creative LUT and spot heals
};

struct WaveformReq {
  QString photoId{};
  Recipe recipe{};
  std::optional<RawWhiteBalanceM> rawWb{};
  bool lensCorrection = false;
  double manualDistortion = 0;
  std::optional<EditStateM> editState{};
  std::optional<CropM> crop{};
  qint64 maxEdge = 0;
  QString mode{};  // "luma", "r", "g", "b"; any other word: all three channels
  qint64 cols = 0;
  qint64 levels = 0;
};

// White-balance pick and pixel sample at one point of the rendered image.
struct WbReq {
  QString photoId{};
  Recipe recipe{};
  double x = 0;  // 0 left … 1 right of the rendered (cropped) image
  double y = 0;  // 0 top … 1 bottom
  std::optional<RawWhiteBalanceM> rawWb{};
  bool lensCorrection = false;
  double manualDistortion = 0;
  std::optional<EditStateM> editState{};
  std::optional<CropM> crop{};
};

// Small previews of built-in presets applied to the photo.
struct RenderPresetsReq {
  QString photoId{};
  QList<QString> presets{};  // in the order the previews are wanted
  qint64 maxEdge = 0;
  std::optional<RawWhiteBalanceM> rawWb{};
  bool lensCorrection = false;
  double manualDistortion = 0;
};

void to_json(Json &out, const RenderReq &request);
void to_json(Json &out, const PresentReq &request);
void to_json(Json &out, const ExportReq &request);
void to_json(Json &out, const HistogramReq &request);
void to_json(Json &out, const WaveformReq &request);
void to_json(Json &out, const WbReq &request);
void to_json(Json &out, const RenderPresetsReq &request);

}  // namespace vornel::bridge
