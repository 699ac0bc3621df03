/*
 * Converts the lens-correction status to and from JSON. Only the status must be present, and its
 * text is kept without a check against the known values; the other fields read as empty when
 * missing or null, but throw on the wrong kind.
 */
#include "document/lens_correction_meta.h"

#include "document/json_support.h"

namespace vornel::bridge {

void to_json(Json &out, const LensCorrectionMetaM &meta) {
  out = Json{{"status", meta.status}};
  if (meta.lens) out["lens"] = *meta.lens;
  if (meta.source) out["source"] = *meta.source;
  if (meta.confidence) out["confidence"] = *meta.confidence;
  // An empty list still counts as present and is written as [].
  if (meta.candidates) out["candidates"] = *meta.candidates;
}

void from_json(const Json &in, LensCorrectionMetaM &meta) {
  meta.status = readMember<QString>(in, "status");
  meta.lens = readOptionalMember<QString>(in, "lens");
  meta.source = readOptionalMember<QString>(in, "source");
  meta.confidence = readOptionalMember<double>(in, "confidence");
  meta.candidates = readOptionalMember<QList<QString>>(in, "candidates");
}

}  // namespace vornel::bridge
