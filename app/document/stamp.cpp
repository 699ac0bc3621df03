/*
 * Converts the stamp to and from JSON; both directions must agree on the keys "on" and "text".
 */
#include "document/stamp.h"

#include "document/json_support.h"
namespace vornel::bridge {

void to_json(Json &out, const StampM &stamp) { out = Json{{"on", stamp.on}, {"text", stamp.text}}; }

void from_json(const Json &in, StampM &stamp) {
  stamp.on = readMember<bool>(in, "on");
  stamp.text = readMember<QString>(in, "text");
}

}  // namespace vornel::bridge
