#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pugi {
class xml_node;
}

namespace vornel::lens_db {

enum class DistortionModel { PtLens, Poly3, Poly5 };

// Terms of one distortion model: PT lens (a, b, c), cubic (k1, 0, 0),
// quintic (k1, k2, 0).
struct DistortionTerms {
  DistortionModel model = DistortionModel::Poly3;
  double a = 0.0;
  double b = 0.0;
  double c = 0.0;

  bool operator==(const DistortionTerms &) const = default;
};

// A distortion calibration at one focal length (finite, above 0).
struct Calibration {
  double focal = 0.0;
  DistortionTerms terms;
};

struct FocalRange {
  double min = 0.0;
  double max = 0.0;
  bool operator==(const FocalRange &) const = default;
};

struct CameraProfile {
  std::string maker;
  std::string model;
  std::string mount;  // the first mount the body lists
  double crop_factor = 1.0;
};

// A rectilinear lens with at least one distortion calibration, all of one
// model, by ascending focal length.
struct LensProfile {
  std::optional<FocalRange> focal_range;
  std::optional<double> max_aperture;  // the smallest f-number
  std::string maker;
  std::string model;
  std::vector<std::string> mounts;
  std::vector<Calibration> distortion;
  double crop_factor = 1.0;
  double aspect_ratio = 1.5;

  // The distortion at focal length `focal`, interpolated between the nearest
  // calibrations as Lensfun does; the nearest calibration outside their range.
  std::optional<DistortionTerms> terms_at(double focal) const;
};

// Cameras and lenses in reading order.
struct LensDb {
  std::vector<CameraProfile> cameras;
  std::vector<LensProfile> lenses;
};

// The process-wide database of the embedded Lensfun files, read on first use.
const LensDb &db();

// Appends the cameras and lenses of one Lensfun XML file; false when the XML
// could not be read to its end (what was complete before the error is kept).
bool parse_file(std::string_view file_name, std::string_view text, LensDb &into);

// Element readers, shared by the file reader and its tests.
std::optional<Calibration> parse_distortion(const pugi::xml_node &element);
std::optional<FocalRange> parse_focal_range(const pugi::xml_node &element);
std::optional<double> parse_max_aperture(const pugi::xml_node &element);
std::optional<double> parse_aspect(std::string_view text);
bool has_lang(const pugi::xml_node &element);

}  // namespace vornel::lens_db
