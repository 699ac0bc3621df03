#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/lens_db.h"

namespace vornel::lens_match {

// What the camera recorded about body and lens.
struct PhotoLensMeta {
  std::optional<std::uint64_t> lens_id;
  std::optional<double> focal_length;  // of the shot, mm
  std::optional<double> min_focal;     // the lens's range as recorded, mm
  std::optional<double> max_focal;
  std::optional<double> max_aperture;  // widest, as an f-number
  std::optional<std::string> camera_make;
  std::optional<std::string> camera_model;
  std::optional<std::string> lens_description;
};

// Camera model or a usable focal length missing.
struct NoMetadata {};
// The body is not in the database, or no lens of the database fits it.
struct NoProfile {};
// Several lenses fit and none is clearly best: up to 8 labels, best first.
struct Ambiguous {
  std::vector<std::string> candidates;
};
// One lens chosen. `profile` points into the database, which outlives it.
struct Matched {
  const lens_db::LensProfile *profile = nullptr;
  double confidence = 0.0;
};
using LensMatch = std::variant<NoMetadata, NoProfile, Ambiguous, Matched>;

// Matches against the process-wide database, reading it on first use.
LensMatch match_lens(const PhotoLensMeta &meta);
LensMatch match_lens(const PhotoLensMeta &meta, const lens_db::LensDb &database);

// The body's model, normalised, without a leading maker name
// (NIKON CORPORATION, NIKON Z 6 → z6).
std::string body_key(std::string_view maker, std::string_view model);

// Lower-case words and whole or decimal numbers of a lens name, without
// "f", "lens", "mm" and "cm" (EF24-70mm f/2.8L II USM → ef 24 70 2.8 l ii usm).
std::vector<std::string> tokens(std::string_view text);

// How well `lens` fits the description and the recorded specifications, 0..1.
double score(const PhotoLensMeta &meta, std::string_view description, const lens_db::LensProfile &lens, double focal);

// The lens's maker and model joined by a blank, or the model alone where it
// begins with the maker's name.
std::string label(const lens_db::LensProfile &lens);

}  // namespace vornel::lens_match
