/*
 * Defines the plain records that hold one request each, and beside them the json_fields overloads
 * that tell the JSON reader which key fills which member. read_request names a record type, the
 * reader goes through that type's overload, and the call then works from the filled struct.
 * Several records share member names and types because render_job_for reads them through one
 * template, so renaming a member in one of them breaks that use. A new member also needs a line in
 * its overload, or it keeps its initial value.
 */
#pragma once

// The request records that the exports read from their JSON text, key by key
// in each record's fixed order (which is also the order of the array form).
// Optional keys hold std::nullopt when absent or null; what a call uses in
// their place is the call's business.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/crop_state.h"
#include "core/edit_state.h"
#include "core/recipe_map.h"

namespace vornel::ffi {

// The RAW white balance asked for: "auto", "custom" (kelvin and tint), or
// anything else for as shot. kelvin and tint are required in every mode.
struct FfiRawWb {
  // Held as text and not narrowed to known modes here, so a misspelt mode is not refused but
  // counts as as shot.
  std::string mode;
  float kelvin = 0;
  float tint = 0;
};

struct FfiStamp {
  bool on = false;
  std::string text;  // absent: empty; null is refused
};

// A rectangle of the picture a read-back answers, in its pixels.
struct FfiRegion {
  // x + width wraps in 32 bits, so a bounds check has to widen first: 4294967295 + 2 would give 1.
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// In render_job_for an absent recipe becomes the default one, an absent lens_correction false and
// an absent manual_distortion 0.0; max_edge, crop, stamp and region are left for the caller to put
// in the job.
struct FfiRenderRequest {
  std::string photo_id;
  std::optional<Recipe> recipe;
  std::optional<std::uint32_t> max_edge;
  std::optional<std::uint32_t> revision;
  std::optional<FfiRawWb> raw_wb;
  std::optional<bool> lens_correction;
  std::optional<double> manual_distortion;
  std::optional<edit::NativeEditState> edit_state;
  std::optional<crop::CropState> crop;
  std::optional<FfiStamp> stamp;
  std::optional<FfiRegion> region;
};

// Takes the same graded input as a render, with pre_curve in place of revision and region.
struct FfiHistogramRequest {
  std::string photo_id;
  std::optional<Recipe> recipe;
  std::optional<std::uint32_t> max_edge;
  std::optional<FfiRawWb> raw_wb;
  std::optional<bool> lens_correction;
  std::optional<double> manual_distortion;
  std::optional<edit::NativeEditState> edit_state;
  std::optional<crop::CropState> crop;
  std::optional<FfiStamp> stamp;
  std::optional<bool> pre_curve;
};

// Beyond the photo, mode is the one key that must be given; absent cols and levels leave the
// choice of grid to the call.
struct FfiWaveformRequest {
  std::string photo_id;
  std::optional<Recipe> recipe;
  std::optional<std::uint32_t> max_edge;
  std::optional<FfiRawWb> raw_wb;
  std::optional<bool> lens_correction;
  std::optional<double> manual_distortion;
  std::optional<edit::NativeEditState> edit_state;
  std::optional<crop::CropState> crop;
  std::optional<FfiStamp> stamp;
  std::string mode;
  std::optional<std::uint32_t> cols;
  std::optional<std::uint32_t> levels;
};

struct FfiWbRequest {
  std::string photo_id;
  std::optional<Recipe> recipe;
  float x = 0;
  float y = 0;
  std::optional<FfiRawWb> raw_wb;
  std::optional<bool> lens_correction;
  std::optional<double> manual_distortion;
  std::optional<edit::NativeEditState> edit_state;
  std::optional<crop::CropState> crop;
};

// The size limit is named long_edge here, not max_edge, so code shared with the render request
// cannot read both by one name.
struct FfiExportRequest {
  std::string photo_id;
  std::optional<Recipe> recipe;
  std::string path;
  std::optional<std::string> format;
  std::optional<FfiRawWb> raw_wb;
  std::optional<bool> lens_correction;
  std::optional<double> manual_distortion;
  std::optional<std::uint32_t> long_edge;
  // The type alone bounds this to 0 to 255; the key list applies no narrower range.
  std::optional<std::uint8_t> jpeg_quality;
  std::optional<edit::NativeEditState> edit_state;
  std::optional<crop::CropState> crop;
  std::optional<FfiStamp> stamp;
  std::optional<std::string> color_space;
};

// An absent recipe has its own meaning here, so it must be tested before render_job_for, which
// would turn it into the default recipe. There is no crop or stamp member for shared code to read.
struct FfiPresentRequest {
  std::string photo_id;
  std::optional<Recipe> recipe;  // absent: redraw the last graded frame
  std::optional<FfiRawWb> raw_wb;
  std::optional<bool> lens_correction;
  std::optional<double> manual_distortion;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::optional<float> pad;
  std::optional<float> scale;
  std::optional<float> pan_x;
  std::optional<float> pan_y;
  std::optional<std::uint32_t> split_x;
  std::optional<bool> show_before;
  std::optional<edit::NativeEditState> edit_state;
  std::optional<std::uint32_t> revision;
};

// The preset-preview request.
struct Req {
  // Without an edit_state member this record cannot go through render_job_for, whose template
  // reads one.
  std::string photo_id;
  std::vector<std::string> presets;
  std::optional<std::uint32_t> max_edge;
  std::optional<FfiRawWb> raw_wb;
  std::optional<bool> lens_correction;
  std::optional<double> manual_distortion;
};

struct CloseReq {
  std::string photo_id;
};

struct FfiCubeRequest {
  std::string text;  // the whole .cube file
};

// The key list sets no lower bound, so a zero width or height is still a readable request.
struct FfiAttachRequest {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct FfiResizeRequest {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct FfiDisplayProfileRequest {
  std::optional<std::string> icc_base64;
  std::optional<std::string> space;
};

// Key lists for the JSON reader (json/reader.h). `field` keys must take
// their place in the array form; `defaulted` keys may be left off its end.

template <class F>
void json_fields(F &f, FfiRawWb &r) {
  f.record("FfiRawWb");
  f.field("mode", r.mode);
  f.field("kelvin", r.kelvin);
  f.field("tint", r.tint);
}

// The array [true] reads as a stamp that is on with an empty text, since only the first place is
// required.
template <class F>
void json_fields(F &f, FfiStamp &r) {
  f.record("FfiStamp");
  f.field("on", r.on);
  f.defaulted("text", r.text);
}

template <class F>
void json_fields(F &f, FfiRegion &r) {
  f.record("FfiRegion");
  f.field("x", r.x);
  f.field("y", r.y);
  f.field("width", r.width);
  f.field("height", r.height);
}

// The shortest array has four places, up to revision, and the full one eleven. A new optional key
// belongs at the end as defaulted, because an insertion shifts the later places and changes what
// existing arrays mean.
template <class F>
void json_fields(F &f, FfiRenderRequest &r) {
  f.record("FfiRenderRequest");
  f.field("photoId", r.photo_id);
  f.field("recipe", r.recipe);
  f.field("maxEdge", r.max_edge);
  f.field("revision", r.revision);
  f.defaulted("rawWb", r.raw_wb);
  f.defaulted("lensCorrection", r.lens_correction);
  f.defaulted("manualDistortion", r.manual_distortion);
  f.defaulted("editState", r.edit_state);
  f.defaulted("crop", r.crop);
  f.defaulted("stamp", r.stamp);
  f.defaulted("region", r.region);
}

// An array needs three places and may have ten. Reaching preCurve, the last, means filling the six
// defaulted places before it, with null where nothing is meant.
template <class F>
void json_fields(F &f, FfiHistogramRequest &r) {
  f.record("FfiHistogramRequest");
  f.field("photoId", r.photo_id);
  f.field("recipe", r.recipe);
  f.field("maxEdge", r.max_edge);
  f.defaulted("rawWb", r.raw_wb);
  f.defaulted("lensCorrection", r.lens_correction);
  f.defaulted("manualDistortion", r.manual_distortion);
  f.defaulted("editState", r.edit_state);
  f.defaulted("crop", r.crop);
  f.defaulted("stamp", r.stamp);
  f.defaulted("preCurve", r.pre_curve);
}

template <class F>
void json_fields(F &f, FfiWaveformRequest &r) {
  f.record("FfiWaveformRequest");
  f.field("photoId", r.photo_id);
  f.field("recipe", r.recipe);
  f.field("maxEdge", r.max_edge);
  f.defaulted("rawWb", r.raw_wb);
  f.defaulted("lensCorrection", r.lens_correction);
  f.defaulted("manualDistortion", r.manual_distortion);
  f.defaulted("editState", r.edit_state);
  f.defaulted("crop", r.crop);
  f.defaulted("stamp", r.stamp);
  // A required place after defaulted ones: an array must have at least ten places to reach mode,
  // so the six before it cannot be left off there, only cols and levels. In the object form those
  // six may still be absent.
  f.field("mode", r.mode);
  f.defaulted("cols", r.cols);
  f.defaulted("levels", r.levels);
}

template <class F>
void json_fields(F &f, FfiWbRequest &r) {
  f.record("FfiWbRequest");
  f.field("photoId", r.photo_id);
  f.field("recipe", r.recipe);
  f.field("x", r.x);
  f.field("y", r.y);
  f.defaulted("rawWb", r.raw_wb);
  f.defaulted("lensCorrection", r.lens_correction);
  f.defaulted("manualDistortion", r.manual_distortion);
  f.defaulted("editState", r.edit_state);
  f.defaulted("crop", r.crop);
}

// The array order departs from the render request after manualDistortion: the eighth place is
// longEdge here and editState there.
template <class F>
void json_fields(F &f, FfiExportRequest &r) {
  f.record("FfiExportRequest");
  f.field("photoId", r.photo_id);
  f.field("recipe", r.recipe);
  f.field("path", r.path);
  f.field("format", r.format);
  f.defaulted("rawWb", r.raw_wb);
  f.defaulted("lensCorrection", r.lens_correction);
  f.defaulted("manualDistortion", r.manual_distortion);
  f.defaulted("longEdge", r.long_edge);
  f.defaulted("jpegQuality", r.jpeg_quality);
  f.defaulted("editState", r.edit_state);
  f.defaulted("crop", r.crop);
  f.defaulted("stamp", r.stamp);
  f.defaulted("colorSpace", r.color_space);
}

// No key is defaulted, so the array form needs all fifteen places, with null for an optional value
// not given. In the object form the optional keys may simply be missing.
template <class F>
void json_fields(F &f, FfiPresentRequest &r) {
  f.record("FfiPresentRequest");
  f.field("photoId", r.photo_id);
  f.field("recipe", r.recipe);
  f.field("rawWb", r.raw_wb);
  f.field("lensCorrection", r.lens_correction);
  f.field("manualDistortion", r.manual_distortion);
  f.field("width", r.width);
  f.field("height", r.height);
  f.field("pad", r.pad);
  f.field("scale", r.scale);
  f.field("panX", r.pan_x);
  f.field("panY", r.pan_y);
  f.field("splitX", r.split_x);
  f.field("showBefore", r.show_before);
  f.field("editState", r.edit_state);
  f.field("revision", r.revision);
}

template <class F>
void json_fields(F &f, Req &r) {
  f.record("Req");
  f.field("photoId", r.photo_id);
  f.field("presets", r.presets);
  f.field("maxEdge", r.max_edge);
  f.defaulted("rawWb", r.raw_wb);
  f.defaulted("lensCorrection", r.lens_correction);
  f.defaulted("manualDistortion", r.manual_distortion);
}

template <class F>
void json_fields(F &f, CloseReq &r) {
  f.record("CloseReq");
  f.field("photoId", r.photo_id);
}

template <class F>
void json_fields(F &f, FfiCubeRequest &r) {
  f.record("FfiCubeRequest");
  f.field("text", r.text);
}

template <class F>
void json_fields(F &f, FfiAttachRequest &r) {
  f.record("FfiAttachRequest");
  f.field("width", r.width);
  f.field("height", r.height);
}

template <class F>
void json_fields(F &f, FfiResizeRequest &r) {
  f.record("FfiResizeRequest");
  f.field("width", r.width);
  f.field("height", r.height);
}

// Both places are needed in the array form, so [null, null] is the shortest array and gives
// neither value.
template <class F>
void json_fields(F &f, FfiDisplayProfileRequest &r) {
  f.record("FfiDisplayProfileRequest");
  f.field("iccBase64", r.icc_base64);
  f.field("space", r.space);
}

}  // namespace vornel::ffi
