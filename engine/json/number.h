#pragma once

#include <string>

namespace vornel::json {

// Shortest decimal text that reads back to the same value, always with a
// fraction or an exponent ("2000.0", "0.01", "1e-7", "1.5e300"). Long integral
// values and tiny fractions switch to exponent form at the same points as the
// readers on the other side of the interface expect. Callers handle non-finite
// values themselves (JSON has no spelling for them).
void append_shortest(std::string &out, double value);
void append_shortest(std::string &out, float value);

}  // namespace vornel::json
