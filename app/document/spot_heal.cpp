/*
 * Converts a repair spot to and from a JSON object with one number per field.
 */
#include "document/spot_heal.h"

#include "document/json_support.h"
namespace vornel::bridge {

void to_json(Json &out, const SpotHealM &spot) {
  out = Json{{"dx", spot.dx}, {"dy", spot.dy},         {"sx", spot.sx},
             {"sy", spot.sy}, {"radius", spot.radius}, {"feather", spot.feather}};
}

void from_json(const Json &in, SpotHealM &spot) {
  // Both functions must use the same six keys, or a written spot would not read back.
  spot.dx = readMember<double>(in, "dx");
  spot.dy = readMember<double>(in, "dy");
  spot.sx = readMember<double>(in, "sx");
  spot.sy = readMember<double>(in, "sy");
  spot.radius = readMember<double>(in, "radius");
  spot.feather = readMember<double>(in, "feather");
}

}  // namespace vornel::bridge
