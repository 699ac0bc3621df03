/*
 * Converts the curves, LUT, masks and spots of an edit to and from JSON. Reading throws when
 * anything but the LUT is missing or null, and members read before that stay overwritten.
 */
#include "document/edit_state.h"

#include "document/json_support.h"
namespace vornel::bridge {

void to_json(Json &out, const EditStateM &state) {
  out = Json{{"curves", state.curves}, {"masks", state.masks}, {"spots", state.spots}};
  if (state.lut) out["lut"] = *state.lut;
}

void from_json(const Json &in, EditStateM &state) {
  state.curves = readMember<CurvesM>(in, "curves");
  state.lut = readOptionalMember<CreativeLutM>(in, "lut");
  state.masks = readMember<QList<LocalMaskM>>(in, "masks");
  state.spots = readMember<QList<SpotHealM>>(in, "spots");
}

}  // namespace vornel::bridge
