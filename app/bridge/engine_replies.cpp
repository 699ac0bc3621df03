/*
 * Turns the engine's JSON into the reply records along two paths. The from_json overloads read
 * named members, and a required one that is missing fails the whole record. The functions that
 * build from a payload fetch members through integerMember, revisionMember and memberOrNull, which
 * do not fail, so each function chooses between a fallback and refusing the payload. Pictures go
 * through imageFromDataUrl; raw pixels arrive beside the JSON and are checked against the size it
 * states.
 */
#include "bridge/engine_replies.h"

#include "document/json_support.h"

#include <algorithm>

namespace vornel::bridge {

void from_json(const Json &in, PhotoMeta &meta) {
  meta.id = readMember<QString>(in, "id");
  meta.name = readMember<QString>(in, "name");
  meta.width = readMember<qint64>(in, "width");
  meta.height = readMember<qint64>(in, "height");
  meta.isRaw = readMember<bool>(in, "isRaw");
  // captureDate is not optional in the record, so a missing or null date becomes an empty string
  // here.
  meta.captureDate = readOptionalMember<QString>(in, "captureDate").value_or(QString());
  meta.rawWhiteBalance = readOptionalMember<RawWhiteBalanceMetaM>(in, "rawWhiteBalance");
  meta.lensCorrection = readOptionalMember<LensCorrectionMetaM>(in, "lensCorrection");
}

void from_json(const Json &in, HistogramData &data) {
  data.r = readMember<QList<qint64>>(in, "r");
  data.g = readMember<QList<qint64>>(in, "g");
  data.b = readMember<QList<qint64>>(in, "b");
  data.total = readMember<qint64>(in, "total");
  data.shadowClip = readMember<qint64>(in, "shadowClip");
  data.highlightClip = readMember<qint64>(in, "highlightClip");
}

void from_json(const Json &in, WaveformData &data) {
  data.cols = readMember<qint64>(in, "cols");
  data.levels = readMember<qint64>(in, "levels");
  data.r = readOptionalMember<QList<qint64>>(in, "r");
  data.g = readOptionalMember<QList<qint64>>(in, "g");
  data.b = readOptionalMember<QList<qint64>>(in, "b");
  data.luma = readOptionalMember<QList<qint64>>(in, "luma");
  data.total = readMember<qint64>(in, "total");
  data.shadowClip = readMember<qint64>(in, "shadowClip");
  data.highlightClip = readMember<qint64>(in, "highlightClip");
}

void from_json(const Json &in, WbData &data) {
  data.temperature = readMember<double>(in, "temperature");
  data.tint = readMember<double>(in, "tint");
  data.mode = readOptionalMember<QString>(in, "mode");
  data.kelvin = readOptionalMember<double>(in, "kelvin");
  data.sampleRgb = readMember<QList<double>>(in, "sampleRgb");
}

void from_json(const Json &in, SampleData &data) { data.rgb = readMember<QList<double>>(in, "rgb"); }

namespace {

// The member as an integer when the engine wrote one there.
std::optional<qint64> integerMember(const Json &object, const char *key) {
  if (!object.is_object()) return std::nullopt;
  const auto found = object.find(key);
  // A number written with a fraction, even 800.0, is not an integer here and counts as absent.
  if (found == object.end() || !found->is_number_integer()) return std::nullopt;
  // The parser keeps non-negative integers as unsigned 64-bit values. One above INT64_MAX would
  // turn negative in the conversion below: 2^63 would come out as -2^63.
  if (found->is_number_unsigned() && found->get<std::uint64_t>() > std::uint64_t(INT64_MAX)) return std::nullopt;
  return found->get<qint64>();
}

std::optional<quint64> revisionMember(const Json &object) {
  const auto revision = integerMember(object, "revision");
  // Cast to unsigned, -1 would become 2^64 - 1 and look like a very late revision, so a negative
  // one counts as missing.
  if (!revision || *revision < 0) return std::nullopt;
  return static_cast<quint64>(*revision);
}

// The result refers into object or to the shared null, so object must outlive it; do not pass a
// temporary.
const Json &memberOrNull(const Json &object, const char *key) {
  static const Json null;
  if (!object.is_object()) return null;
  const auto found = object.find(key);
  return found == object.end() ? null : *found;
}

// Checks length, padding and alphabet itself, so that strictness does not depend on what the
// decoder tolerates. For "QUI=" the padding is 1 and the three characters before it are checked;
// an '=' anywhere else fails as a foreign character. Empty text passes.
bool isStandardBase64(const QByteArray &text) {
  if (text.size() % 4 != 0) return false;
  const qsizetype padding = text.endsWith("==") ? 2 : text.endsWith('=') ? 1 : 0;
  return std::all_of(text.cbegin(), text.cend() - padding, [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
  });
}

}  // namespace

std::optional<QByteArray> imageFromDataUrl(const Json &value) {
  if (!value.is_string()) return std::nullopt;
  const std::string &text = value.get_ref<const std::string &>();
  // The part before the comma is dropped without being looked at: "data:image/png;base64,QUJD"
  // leaves "QUJD", which decodes to the bytes "ABC".
  const auto comma = text.find(',');
  if (comma == std::string::npos) return std::nullopt;
  const QByteArray encoded = QByteArray::fromStdString(text.substr(comma + 1));
  if (!isStandardBase64(encoded)) return std::nullopt;
  auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  return std::move(decoded.decoded);
}

// Nothing is refused here: a missing size becomes 0 and a picture that cannot be decoded leaves
// pngData empty, so callers must check it.
RenderResult renderResultFromPayload(const Json &payload, quint64 requestRevision) {
  return {revisionMember(payload).value_or(requestRevision), integerMember(payload, "width").value_or(0),
          integerMember(payload, "height").value_or(0), imageFromDataUrl(memberOrNull(payload, "dataUrl"))};
}

// Only an explicit false means the frame was not shown; a missing or non-boolean "presented"
// counts as shown. The revision is 0 when neither the answer nor the request has one.
PresentResult presentResultFromPayload(const Json &payload, std::optional<quint64> requestRevision) {
  const Json &presented = memberOrNull(payload, "presented");
  return {revisionMember(payload).value_or(requestRevision.value_or(0)),
          !presented.is_boolean() || presented.get<bool>()};
}

std::optional<GradedBuffer> gradedBufferFromPayload(const Json &payload, const std::uint8_t *pixels, std::size_t length,
                                                    quint64 requestRevision) {
  const auto width = integerMember(payload, "width");
  const auto height = integerMember(payload, "height");
  // The sizes must be positive before they are cast to unsigned for the product below.
  if (!width || !height || *width <= 0 || *height <= 0 || pixels == nullptr) return std::nullopt;
  // A buffer of another size than the frame would be read past its end (or
  // shown sheared) by whoever draws it.
  std::uint64_t expected = 0;
  // A 3 × 2 frame needs exactly 24 bytes. The overflow checks matter because a wrapped product
  // could match a short buffer: 2^32 × 2^32 wraps to 0.
  if (__builtin_mul_overflow(static_cast<std::uint64_t>(*width), static_cast<std::uint64_t>(*height), &expected) ||
      __builtin_mul_overflow(expected, std::uint64_t{4}, &expected) || expected != length)
    return std::nullopt;
  GradedBuffer buffer{revisionMember(payload).value_or(requestRevision), *width, *height,
                      QByteArray(reinterpret_cast<const char *>(pixels), static_cast<qsizetype>(length))};
  const auto pictureWidth = integerMember(payload, "pictureWidth"),
             pictureHeight = integerMember(payload, "pictureHeight");
  const auto x = integerMember(payload, "x"), y = integerMember(payload, "y");
  // All four members are needed to place a region; if one is missing, the pixels count as the
  // whole picture. A part 100 wide in a picture 400 wide may start at x 300 at the latest.
  if (pictureWidth && pictureHeight && x && y) {
    // A part placed past the picture's edges would be drawn beside it.
    if (*pictureWidth > INT_MAX || *pictureHeight > INT_MAX || *x < 0 || *y < 0 || *x > *pictureWidth - *width ||
        *y > *pictureHeight - *height)
      return std::nullopt;
    // The origin lies inside the picture, whose sides are at most INT_MAX, so these casts lose
    // nothing.
    buffer.picture = QSize(int(*pictureWidth), int(*pictureHeight));
    buffer.origin = QPoint(int(*x), int(*y));
  }
  return buffer;
}

// One entry that is not an object refuses the whole list, while an empty array gives an empty
// list. Within an entry nothing is required, so a failed preset keeps its place in the order.
std::optional<QList<PresetPreview>> presetPreviewsFromPayload(const Json &payload) {
  if (!payload.is_array() ||
      !std::all_of(payload.begin(), payload.end(), [](const Json &entry) { return entry.is_object(); }))
    return std::nullopt;
  QList<PresetPreview> previews;
  for (const Json &entry : payload) {
    const Json &name = memberOrNull(entry, "presetName");
    previews.append({name.is_string() ? QString::fromStdString(name.get<std::string>()) : QString(),
                     imageFromDataUrl(memberOrNull(entry, "dataUrl")), integerMember(entry, "width").value_or(0),
                     integerMember(entry, "height").value_or(0)});
  }
  return previews;
}

// Only the picture is required; a missing width or height becomes 0.
std::optional<ThumbnailResult> thumbnailFromPayload(const Json &payload) {
  auto jpeg = imageFromDataUrl(memberOrNull(payload, "dataUrl"));
  if (!jpeg) return std::nullopt;
  return ThumbnailResult{integerMember(payload, "width").value_or(0), integerMember(payload, "height").value_or(0),
                         std::move(*jpeg)};
}

std::optional<EngineCapabilities> capabilitiesFromAnswer(const char *answer) {
  if (answer == nullptr) return std::nullopt;
  // The text is stored before parsing, so an answer that is not a JSON object still comes back,
  // with both flags false.
  EngineCapabilities capabilities{QString::fromUtf8(answer)};
  // The last argument turns off exceptions: malformed text gives a discarded value, tested next.
  const Json object = Json::parse(answer, nullptr, false);
  if (object.is_discarded() || !object.is_object()) return capabilities;
  const Json &live = memberOrNull(object, "nativeLivePreview");
  capabilities.directMetalPresent = live.is_boolean() && live.get<bool>();
  const Json &formats = memberOrNull(object, "importFormats");
  // A single entry that is not a string leaves rawDecode false, even with "dng" in the list.
  if (formats.is_array() && std::all_of(formats.begin(), formats.end(), [](const Json &f) { return f.is_string(); })) {
    capabilities.rawDecode =
        std::any_of(formats.begin(), formats.end(), [](const Json &f) { return f == "dng" || f == "arw"; });
  }
  return capabilities;
}

}  // namespace vornel::bridge
