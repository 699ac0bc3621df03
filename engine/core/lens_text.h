#pragma once

#include <optional>
#include <string>
#include <string_view>

// Text rules shared by the lens database, the lens matcher and RAW open:
// camera and lens names come from EXIF and from the database in UTF-8 and are
// compared by their letters and digits only.
namespace vornel::lens_text {

bool is_alphabetic(char32_t c);
bool is_alphanumeric(char32_t c);
char32_t to_lower(char32_t c);

// Only the alphanumeric characters, lower-cased ("Nikon Z 6_2" → "nikonz62").
std::string normalise(std::string_view text);

// A whole text read as a 64-bit float (an optional sign, decimals, exponent,
// "inf" and "nan"); none when anything is left over.
std::optional<double> parse_number(std::string_view text);

}  // namespace vornel::lens_text
