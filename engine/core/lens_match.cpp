/*
 * Picks the lens profile for a photo from what its camera recorded. match_lens finds the body by
 * normalised model and maker, keeps the lenses that share its mount and suit its crop factor, and
 * ranks them with score, which mixes shared name tokens, recorded specifications and the focal
 * length of the shot. A lens is returned when it is the sole candidate, or when it scores well and
 * leads clearly; otherwise the result holds labels. No match state is kept between calls.
 */
#include "core/lens_match.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>

#include "base/utf8_text.h"
#include "core/lens_text.h"

namespace vornel::lens_match {
namespace {

using lens_db::LensProfile;
using lens_text::normalise;
using vornel::text::trim_white_space;

constexpr double kMatchScore = 0.75;
constexpr double kMatchLead = 0.15;
constexpr double kSingleCandidateConfidence = 0.95;
constexpr double kMinCropRatio = 0.96;
constexpr std::size_t kMaxCandidates = 8;

std::string_view first_word(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < trimmed.size();) {
    if (vornel::text::is_white_space(vornel::text::next_code_point(trimmed, pos))) break;
    end = pos;
  }
  return trimmed.substr(0, end);
}

// Either normalised name may be a prefix of the other, so NIKON CORPORATION agrees with Nikon. A
// blank camera make agrees with whatever the database says.
bool makers_agree(std::string_view camera_make, const std::string &database_maker) {
  if (trim_white_space(camera_make).empty()) return true;
  const std::string camera = normalise(camera_make);
  const std::string database = normalise(database_maker);
  return camera.starts_with(database) || database.starts_with(camera);
}

// Needs a non-empty distortion list in ascending focal order. With 5% of slack, calibrations from
// 24 to 70 cover 22.8 to 73.5.
bool covers(const LensProfile &lens, double focal) {
  return 0.95 * lens.distortion.front().focal <= focal && focal <= 1.05 * lens.distortion.back().focal;
}

// 1 for equal values, falling to 0 at a 10% difference.
double closeness(double recorded, double database) {
  if (!(std::isfinite(recorded) && recorded > 0.0 && std::isfinite(database) && database > 0.0)) return 0.0;
  return std::clamp(1.0 - 10.0 * std::fabs(recorded - database) / std::max(recorded, database), 0.0, 1.0);
}

void finish_token(std::string &token, bool is_number, std::vector<std::string> &out) {
  // Numbers get one spelling so that they compare as text: "4.0" and "4." both become "4", while
  // "2.8" has a fraction and stays as written.
  if (is_number) {
    while (!token.empty() && token.back() == '.') token.pop_back();
    const auto value = lens_text::parse_number(token);
    if (value && std::isfinite(*value) && std::trunc(*value) == *value) {
      char whole[400];
      std::snprintf(whole, sizeof whole, "%.0f", *value);
      token = whole;
    }
  }
  if (!token.empty() && token != "f" && token != "lens" && token != "mm" && token != "cm") {
    out.push_back(token);
  }
  token.clear();
}

std::vector<std::string> labels(const std::vector<const LensProfile *> &lenses, std::size_t limit) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < lenses.size() && i < limit; ++i) out.push_back(label(*lenses[i]));
  return out;
}

}  // namespace

std::string label(const LensProfile &lens) {
  // Most calibrations name the maker in the model already ("Canon EF 50mm
  // f/1.8"): said twice it reads as a typing slip.
  const std::string_view maker = trim_white_space(lens.maker);
  const std::string_view model = lens.model;
  // The size test comes first because std::equal reads maker.size() characters of the model. The
  // blank keeps a maker from matching the start of a longer word.
  const bool named =
      !maker.empty() && model.size() >= maker.size() &&
      std::equal(maker.begin(), maker.end(), model.begin(),
                 [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                 }) &&
      (model.size() == maker.size() || model[maker.size()] == ' ');
  return named ? lens.model : lens.maker + " " + lens.model;
}

std::string body_key(std::string_view maker, std::string_view model) {
  std::string key = normalise(model);
  const std::string prefix = normalise(first_word(maker));
  // The strict size test keeps the key from becoming empty when the model is just the maker's
  // name.
  if (!prefix.empty() && prefix.size() < key.size() && key.starts_with(prefix)) key.erase(0, prefix.size());
  return key;
}

std::vector<std::string> tokens(std::string_view text) {
  std::vector<std::string> out;
  std::string token;
  bool is_number = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = vornel::text::next_code_point(text, pos);
    if (c >= '0' && c <= '9') {
      if (!is_number) finish_token(token, false, out);
      token.push_back(static_cast<char>(c));
      is_number = true;
    } else if (c == '.' && is_number) {
      token.push_back('.');
    } else if (lens_text::is_alphabetic(c) || (c >= 0x80 && lens_text::is_alphanumeric(c))) {
      if (is_number) finish_token(token, true, out);
      vornel::text::append_utf8(token, lens_text::to_lower(c));
      is_number = false;
    } else {
      finish_token(token, is_number, out);
      is_number = false;
    }
  }
  finish_token(token, is_number, out);
  return out;
}

double score(const PhotoLensMeta &meta, std::string_view description, const LensProfile &lens, double focal) {
  const std::vector<std::string> wanted = tokens(description);
  double overlap = 0.0;
  if (!wanted.empty()) {
    const std::vector<std::string> named = tokens(label(lens));
    const std::set<std::string> available(named.begin(), named.end());
    const auto hits =
        std::count_if(wanted.begin(), wanted.end(), [&](const std::string &t) { return available.contains(t); });
    overlap = static_cast<double>(hits) / static_cast<double>(wanted.size());
  }

  double spec_sum = 0.0;
  int spec_count = 0;
  if (meta.min_focal && lens.focal_range) {
    spec_sum += closeness(*meta.min_focal, lens.focal_range->min);
    ++spec_count;
    if (meta.max_focal) {
      spec_sum += closeness(*meta.max_focal, lens.focal_range->max);
      ++spec_count;
    }
  }
  if (meta.max_aperture && lens.max_aperture) {
    spec_sum += closeness(*meta.max_aperture, *lens.max_aperture);
    ++spec_count;
  }
  const double w = spec_count > 0 ? 0.75 * overlap + 0.25 * (spec_sum / spec_count) : overlap;
  // Without coverage the score is at most 0.5, below kMatchScore, so such a lens cannot win the
  // ranking in match_lens.
  return covers(lens, focal) ? 0.9 * w + 0.1 : 0.5 * w;
}

LensMatch match_lens(const PhotoLensMeta &meta) { return match_lens(meta, lens_db::db()); }

LensMatch match_lens(const PhotoLensMeta &meta, const lens_db::LensDb &database) {
  if (!meta.camera_model || !meta.focal_length || !std::isfinite(*meta.focal_length) || *meta.focal_length <= 0.0) {
    return NoMetadata{};
  }
  const double focal = *meta.focal_length;
  const std::string_view make = meta.camera_make ? std::string_view(*meta.camera_make) : std::string_view();
  const std::string key = body_key(make, *meta.camera_model);
  const auto camera = std::find_if(database.cameras.begin(), database.cameras.end(), [&](const auto &c) {
    return body_key(c.maker, c.model) == key && makers_agree(make, c.maker);
  });
  if (camera == database.cameras.end()) return NoProfile{};

  std::vector<const LensProfile *> candidates;
  for (const LensProfile &lens : database.lenses) {
    const bool fits_mount = std::find(lens.mounts.begin(), lens.mounts.end(), camera->mount) != lens.mounts.end();
    if (fits_mount && camera->crop_factor / lens.crop_factor >= kMinCropRatio) candidates.push_back(&lens);
  }
  if (candidates.empty()) return NoProfile{};
  // A sole candidate is taken without comparing its name or focal range. Past this point there are
  // at least two, which scored[1] relies on.
  if (candidates.size() == 1) return Matched{candidates.front(), kSingleCandidateConfidence};

  const std::string_view description =
      meta.lens_description ? trim_white_space(*meta.lens_description) : std::string_view();
  if (description.empty()) {
    // With no name to compare, the focal length alone narrows the list, which stays in database
    // order; if it rules out every lens, the candidates are listed unfiltered.
    std::vector<const LensProfile *> covering;
    std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(covering),
                 [&](const LensProfile *lens) { return covers(*lens, focal); });
    return Ambiguous{labels(covering.empty() ? candidates : covering, kMaxCandidates)};
  }

  std::vector<std::pair<double, const LensProfile *>> scored;
  for (const LensProfile *lens : candidates) scored.emplace_back(score(meta, description, *lens, focal), lens);
  std::stable_sort(scored.begin(), scored.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
  const double best = scored[0].first;
  const double second = scored[1].first;
  if (best >= kMatchScore && best - second >= kMatchLead) return Matched{scored[0].second, best};
  // A best of 0.90 and a second of 0.80 put the bar at 0.75, so both are listed. A best of 0.40
  // lowers the bar to 0.40, so the list holds at least the best lens.
  const double threshold = std::min(best, kMatchScore);
  std::vector<const LensProfile *> close;
  for (const auto &[s, lens] : scored) {
    if (s >= threshold) close.push_back(lens);
  }
  return Ambiguous{labels(close, kMaxCandidates)};
}

}  // namespace vornel::lens_match
