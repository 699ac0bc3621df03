#pragma once

// The records in which the bridge hands over the engine's answers. Some are
// decoded key by key from the payload under "ok" (with okPayload); the others
// are built from selected members, a data URL or the pixel buffer beside the
// answer, with fallbacks where a member may be missing.

#include "document/json_fwd.h"
#include "document/lens_correction_meta.h"
#include "document/raw_white_balance.h"

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vornel::bridge {

// The photo that open made current.
struct PhotoMeta {
  QString id{};  // "ffi-" and a number; named by every later photo request
  QString name{};
  qint64 width = 0;
  qint64 height = 0;
  bool isRaw = false;
  QString captureDate{};  // empty when the engine gives none
  std::optional<RawWhiteBalanceMetaM> rawWhiteBalance{};
  std::optional<LensCorrectionMetaM> lensCorrection{};

  bool operator==(const PhotoMeta &) const = default;
};

struct HistogramData {
  QList<qint64> r{};  // 256 counts each
  QList<qint64> g{};
  QList<qint64> b{};
  qint64 total = 0;
  qint64 shadowClip = 0;
  qint64 highlightClip = 0;
};

struct WaveformData {
  qint64 cols = 0;  // as the engine used them
  qint64 levels = 0;
  // cols × levels counts, column by column; present for the channels asked for.
  std::optional<QList<qint64>> r{};
  std::optional<QList<qint64>> g{};
  std::optional<QList<qint64>> b{};
  std::optional<QList<qint64>> luma{};
  qint64 total = 0;
  qint64 shadowClip = 0;
  qint64 highlightClip = 0;
};

struct WbData {
  double temperature = 0;  // kelvin for a RAW photo, else the recipe value
  double tint = 0;
  std::optional<QString> mode{};  // "custom" for a RAW photo
  std::optional<double> kelvin{};
  QList<double> sampleRgb{};
};

struct SampleData {
  QList<double> rgb{};
};

struct RenderResult {
  quint64 revision = 0;
  qint64 width = 0;
  qint64 height = 0;
  std::optional<QByteArray> pngData{};
};

struct PresentResult {
  quint64 revision = 0;
  // False when the engine answered without showing the frame (nothing to
  // draw into): the pass ends without effect, neither a success nor a failure.
  bool presented = true;
};

// 8-bit RGBA, width × height × 4 bytes.
struct GradedBuffer {
  quint64 revision = 0;
  qint64 width = 0;
  qint64 height = 0;
  QByteArray rgbaData{};
  // Answering a region: the size of the whole picture and where the pixels'
  // corner lies in it; empty when they are the whole picture.
  QSize picture{};
  QPoint origin{};
};

struct PresetPreview {
  QString presetName{};
  std::optional<QByteArray> pngData{};  // absent when the preset failed to render
  qint64 width = 0;
  qint64 height = 0;
};

// The embedded JPEG preview of a RAW file.
struct ThumbnailResult {
  qint64 width = 0;
  qint64 height = 0;
  QByteArray jpegData{};
};

struct EngineCapabilities {
  QString raw{};                    // the whole answer text
  bool directMetalPresent = false;  // the engine presents straight into a surface
  bool rawDecode = false;           // "dng" or "arw" among the import formats

  bool operator==(const EngineCapabilities &) const = default;
};

// Decoding: missing or null required members fail the whole record; missing
// or null optional members are absent; unknown keys are ignored.
void from_json(const Json &in, PhotoMeta &meta);
void from_json(const Json &in, HistogramData &data);
void from_json(const Json &in, WaveformData &data);
void from_json(const Json &in, WbData &data);
void from_json(const Json &in, SampleData &data);

// The bytes of a "data:…;base64," text: strict standard Base64 after the
// first comma. Nothing when the value is not such a text.
std::optional<QByteArray> imageFromDataUrl(const Json &value);

// Building from the payload under "ok". A missing revision is the request's.
RenderResult renderResultFromPayload(const Json &payload, quint64 requestRevision);
PresentResult presentResultFromPayload(const Json &payload, std::optional<quint64> requestRevision);
// Nothing unless the payload has integer width and height and the pixel
// buffer holds exactly width × height × 4 bytes; the bytes are copied, the
// caller releases its buffer.
std::optional<GradedBuffer> gradedBufferFromPayload(const Json &payload, const std::uint8_t *pixels, std::size_t length,
                                                    quint64 requestRevision);
// Nothing unless the payload is an array of objects; one preview per entry.
std::optional<QList<PresetPreview>> presetPreviewsFromPayload(const Json &payload);
// Nothing without a decodable image.
std::optional<ThumbnailResult> thumbnailFromPayload(const Json &payload);
// The bare capabilities answer (no envelope); nothing when there is no text.
std::optional<EngineCapabilities> capabilitiesFromAnswer(const char *answer);

}  // namespace vornel::bridge
