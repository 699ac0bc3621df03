/*
 * Builds a database of cameras and lenses from embedded XML files and interpolates a lens's
 * distortion terms for a given focal length. parse_file loads a document with pugixml, and Reader
 * walks the tree, collecting values in one Partial that is checked and added when its camera or
 * lens element closes. Incomplete or rejected blocks are dropped, while those finished before a
 * read error are kept. LensProfile::terms_at relies on finish_lens having left a single model and
 * ascending focal lengths.
 */
#include "core/lens_db.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <pugixml.hpp>

#include "core/lens_db_files.h"
#include "base/utf8_text.h"
#include "core/lens_text.h"

namespace vornel::lens_db {
namespace {

using lens_text::parse_number;
using vornel::text::trim_white_space;

// Does not check that the number is finite or positive; callers do that where it matters.
std::optional<double> attr_number(const pugi::xml_node &element, const char *name) {
  const pugi::xml_attribute attr = element.attribute(name);
  if (!attr) return std::nullopt;
  return parse_number(trim_white_space(attr.value()));
}

// `value`, `min` and `max`, each kept only when finite and above 0.
struct NumericAttrs {
  std::optional<double> value, min, max;
};

NumericAttrs numeric_attrs(const pugi::xml_node &element) {
  const auto positive = [&](const char *name) -> std::optional<double> {
    const auto v = attr_number(element, name);
    if (v && std::isfinite(*v) && *v > 0.0) return v;
    return std::nullopt;
  };
  return {positive("value"), positive("min"), positive("max")};
}

bool named(const pugi::xml_node &node, const char *name) { return std::strcmp(node.name(), name) == 0; }

enum class Block { None, Camera, Lens };
enum class Tag { None, Type, Maker, Model, Mount, CropFactor, AspectRatio };

// The camera or lens being assembled.
struct Partial {
  std::optional<std::string> maker;
  bool maker_is_localised = false;
  std::optional<std::string> model;
  std::vector<std::string> mounts;
  std::optional<double> crop_factor;
  std::optional<double> aspect_ratio;
  std::optional<FocalRange> focal_range;
  std::optional<double> max_aperture;
  std::vector<Calibration> distortion;
  // Once set it stays set until the next camera or lens starts, so later valid elements cannot
  // bring the lens back.
  bool rejected = false;
};

// Replays the document as the event stream of a streaming reader: start tag,
// text, empty-element tag, end tag.
class Reader {
 public:
  Reader(LensDb &into, bool complete, std::size_t error_offset, std::string_view text)
      : into_(into), complete_(complete), error_offset_(error_offset), text_(text) {}

  // Goes depth first. on_last_path holds only while the node and all its ancestors are last among
  // their siblings, which are the only elements a read error can have left open.
  void walk(const pugi::xml_node &parent, bool on_last_path) {
    for (pugi::xml_node node = parent.first_child(); node; node = node.next_sibling()) {
      const bool last = on_last_path && !node.next_sibling();
      switch (node.type()) {
        case pugi::node_pcdata:
        case pugi::node_cdata: on_text(node.value()); break;
        case pugi::node_element:
          // An element without children counts as empty even if written with separate start and
          // end tags. It does not go through on_start or on_end, so the current tag stays as it
          // is.
          if (!node.first_child()) {
            on_empty(node);
            break;
          }
          on_start(node);
          walk(node, last);
          // Skipping on_end leaves the block unfinished and so never added. Nothing follows on the
          // last path that could pick it up.
          if (!last || was_closed(node)) on_end(node);
          break;
        default: break;
      }
    }
  }

 private:
  // After a read error the elements on the document's last path may never
  // have been closed; an unfinished block must not be kept.
  bool was_closed(const pugi::xml_node &node) const {
    if (complete_) return true;
    const std::string closing = std::string("</") + node.name();
    const auto start = static_cast<std::size_t>(std::max<std::ptrdiff_t>(node.offset_debug(), 0));
    // Text past the error offset was not parsed, so a closing tag found there proves nothing.
    const std::string_view read = text_.substr(0, std::min(error_offset_, text_.size()));
    for (std::size_t at = read.find(closing, start); at != std::string_view::npos; at = read.find(closing, at + 1)) {
      const std::size_t after = at + closing.size();
      // "</lens" must not be taken for "</lensdatabase".
      if (after < read.size() &&
          (read[after] == '>' || vornel::text::is_white_space(static_cast<unsigned char>(read[after])))) {
        return true;
      }
    }
    return false;
  }

  // Clearing the tag first means the text of an unknown element is ignored instead of going to the
  // element around it. Starting a camera or lens discards whatever an earlier block left behind.
  void on_start(const pugi::xml_node &node) {
    tag_ = Tag::None;
    tag_localised_ = false;
    if (named(node, "camera")) {
      partial_ = {};
      block_ = Block::Camera;
    } else if (named(node, "lens")) {
      partial_ = {};
      block_ = Block::Lens;
    } else if (named(node, "type")) {
      tag_ = Tag::Type;
    } else if (named(node, "maker")) {
      tag_ = Tag::Maker;
      tag_localised_ = has_lang(node);
    } else if (named(node, "model")) {
      // Localised model names are not the names cameras report.
      if (!has_lang(node)) tag_ = Tag::Model;
    } else if (named(node, "mount")) {
      tag_ = Tag::Mount;
    } else if (named(node, "cropfactor")) {
      tag_ = Tag::CropFactor;
    } else if (named(node, "aspect-ratio")) {
      tag_ = Tag::AspectRatio;
    }
  }

  void on_text(std::string_view raw) {
    if (tag_ == Tag::None) return;
    const std::string_view text = trim_white_space(raw);
    // Skips the indentation between elements, which would otherwise overwrite or add values.
    if (text.empty()) return;
    switch (tag_) {
      case Tag::Type:
        if (text != "rectilinear") partial_.rejected = true;
        break;
      case Tag::Maker:
        // A localised maker ("Pentax" under "Ricoh Imaging", "Generisch")
        // only stands in when the block names none of its own.
        if (!tag_localised_ || !partial_.maker || partial_.maker_is_localised) {
          // A block's own name replaces a localised one whichever comes first, and a localised one
          // never replaces an own name. Between two of the same kind the later wins.
          partial_.maker = std::string(text);
          partial_.maker_is_localised = tag_localised_;
        }
        break;
      case Tag::Model: partial_.model = std::string(text); break;
      case Tag::Mount: partial_.mounts.emplace_back(text); break;
      case Tag::CropFactor: partial_.crop_factor = parse_number(text); break;
      case Tag::AspectRatio: partial_.aspect_ratio = parse_aspect(text); break;
      case Tag::None: break;
    }
  }

  // These elements hold their data in attributes, and count only inside a lens. A distortion that
  // cannot be parsed rejects the whole lens, not just that one calibration.
  void on_empty(const pugi::xml_node &node) {
    if (block_ != Block::Lens) return;
    if (named(node, "focal")) {
      partial_.focal_range = parse_focal_range(node);
    } else if (named(node, "aperture")) {
      partial_.max_aperture = parse_max_aperture(node);
    } else if (named(node, "distortion")) {
      if (auto calibration = parse_distortion(node)) {
        partial_.distortion.push_back(*calibration);
      } else {
        partial_.rejected = true;
      }
    }
  }

  void on_end(const pugi::xml_node &node) {
    // Any end tag clears this, so text that follows a closed child is not credited to it.
    tag_ = Tag::None;
    if (block_ == Block::Lens && named(node, "lens")) {
      block_ = Block::None;
      finish_lens();
    } else if (block_ == Block::Camera && named(node, "camera")) {
      block_ = Block::None;
      finish_camera();
    }
  }

  void finish_lens() {
    Partial &p = partial_;
    if (p.rejected || !p.maker || !p.model || !p.crop_factor || p.distortion.empty()) return;
    // The first calibration in file order decides the model, so this must be read before sorting,
    // and copied because erasing shifts the elements. With poly3 at 18, ptlens at 35 and poly3 at
    // 55, the entries at 18 and 55 remain.
    const DistortionModel model = p.distortion.front().terms.model;
    std::erase_if(p.distortion, [&](const Calibration &c) { return c.terms.model != model; });
    // Stable, so of two calibrations at the same focal length the one written first stays first,
    // and terms_at picks it.
    std::stable_sort(p.distortion.begin(), p.distortion.end(),
                     [](const Calibration &a, const Calibration &b) { return a.focal < b.focal; });
    // An aspect ratio that is missing or could not be read becomes 1.5. The moves empty partial_,
    // which on_start resets before the next block.
    into_.lenses.push_back({p.focal_range, p.max_aperture, std::move(*p.maker), std::move(*p.model),
                            std::move(p.mounts), std::move(p.distortion), *p.crop_factor,
                            p.aspect_ratio.value_or(1.5)});
  }

  void finish_camera() {
    Partial &p = partial_;
    // Unlike a lens, a camera needs at least one mount, and only the first is kept.
    if (!p.maker || !p.model || !p.crop_factor || p.mounts.empty()) return;
    into_.cameras.push_back({std::move(*p.maker), std::move(*p.model), p.mounts.front(), *p.crop_factor});
  }

  // Borrowed, as is the text behind text_; both must outlive the reader.
  LensDb &into_;
  bool complete_;
  std::size_t error_offset_;
  std::string_view text_;
  Block block_ = Block::None;
  Tag tag_ = Tag::None;
  bool tag_localised_ = false;
  Partial partial_;
};

// Cubic Hermite interpolation of term × focal length, as Lensfun interpolates.
double hermite(double t, double y1, double y2, double tangent1, double tangent2) {
  const double t2 = t * t;
  const double t3 = t2 * t;
  return (2 * t3 - 3 * t2 + 1) * y1 + (t3 - 2 * t2 + t) * tangent1 + (3 * t2 - 2 * t3) * y2 + (t3 - t2) * tangent2;
}

// terms_at divides by the requested focal length again after interpolating.
std::array<double, 3> scaled_terms(const Calibration &c) {
  return {c.terms.a * c.focal, c.terms.b * c.focal, c.terms.c * c.focal};
}

}  // namespace

// Presence alone counts, even with an empty value.
bool has_lang(const pugi::xml_node &element) { return static_cast<bool>(element.attribute("lang")); }

std::optional<Calibration> parse_distortion(const pugi::xml_node &element) {
  const pugi::xml_attribute model = element.attribute("model");
  const auto focal = attr_number(element, "focal");
  if (!model || !focal || !std::isfinite(*focal) || *focal <= 0.0) return std::nullopt;
  // A term that is absent or unreadable counts as 0, so it does not reject the calibration; a
  // non-finite one does, further down.
  const auto term = [&](const char *name) { return attr_number(element, name).value_or(0.0); };
  const std::string_view name = trim_white_space(model.value());
  DistortionTerms terms;
  if (name == "poly3") {
    // The models share three slots: k1 goes into a and k2 into b, with unused slots at 0.
    terms = {DistortionModel::Poly3, term("k1"), 0.0, 0.0};
  } else if (name == "poly5") {
    terms = {DistortionModel::Poly5, term("k1"), term("k2"), 0.0};
  } else if (name == "ptlens") {
    terms = {DistortionModel::PtLens, term("a"), term("b"), term("c")};
  } else {
    return std::nullopt;
  }
  if (!std::isfinite(terms.a) || !std::isfinite(terms.b) || !std::isfinite(terms.c)) return std::nullopt;
  return Calibration{*focal, terms};
}

std::optional<FocalRange> parse_focal_range(const pugi::xml_node &element) {
  const NumericAttrs n = numeric_attrs(element);
  // A single value describes a fixed focal length and takes precedence over min and max. Otherwise
  // both ends are needed, in order; one alone gives no range.
  if (n.value) return FocalRange{*n.value, *n.value};
  if (n.min && n.max && *n.max >= *n.min) return FocalRange{*n.min, *n.max};
  return std::nullopt;
}

std::optional<double> parse_max_aperture(const pugi::xml_node &element) {
  const NumericAttrs n = numeric_attrs(element);
  // The smallest f-number is the widest aperture, so min stands in when there is no single value.
  return n.value ? n.value : n.min;
}

// Accepts a ratio or a plain number: "3:2" and "1.5" both give 1.5. Both sides of a colon must be
// above 0, which also rules out dividing by zero.
std::optional<double> parse_aspect(std::string_view text) {
  const auto positive = [](std::string_view part) -> std::optional<double> {
    const auto v = parse_number(trim_white_space(part));
    if (v && *v > 0.0) return v;
    return std::nullopt;
  };
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return positive(text);
  const auto first = positive(text.substr(0, colon));
  const auto second = positive(text.substr(colon + 1));
  if (!first || !second) return std::nullopt;
  return *first / *second;
}

std::optional<DistortionTerms> LensProfile::terms_at(double focal) const {
  if (!std::isfinite(focal) || focal <= 0.0 || distortion.empty()) return std::nullopt;
  const auto &cal = distortion;  // ascending focal length
  // An exact match returns the stored terms without rounding from the scaling, and guarantees that
  // the neighbours found below differ, so t never divides by zero.
  const auto exact = std::find_if(cal.begin(), cal.end(), [&](const Calibration &c) { return c.focal == focal; });
  if (exact != cal.end()) return exact->terms;
  const auto above = std::find_if(cal.begin(), cal.end(), [&](const Calibration &c) { return c.focal > focal; });
  // Outside the calibrated range the nearest calibration is used unchanged; nothing is
  // extrapolated.
  if (above == cal.begin()) return above->terms;  // only calibrations above
  const auto below = std::prev(above);
  if (above == cal.end()) return below->terms;  // only calibrations below
  const Calibration *a2 = std::next(above) != cal.end() ? &*std::next(above) : nullptr;
  const Calibration *b2 = below != cal.begin() ? &*std::prev(below) : nullptr;

  // Runs downwards, 0 at the calibration above and 1 at the one below: for 40 between 50 and 35 it
  // is -10 / -15, about 0.67.
  const double t = (focal - above->focal) / (below->focal - above->focal);
  const auto y1 = scaled_terms(*above);
  const auto y2 = scaled_terms(*below);
  std::array<double, 3> out{};
  for (std::size_t i = 0; i < 3; ++i) {
    // Each tangent is half the difference between the points on either side, or the plain
    // difference where there is no further calibration. With just two calibrations the curve is a
    // straight line: a = 0.02 at 20 and 0.01 at 40 both scale to 0.4, so at 30 the result is 0.4 /
    // 30, about 0.0133.
    const double tangent1 = a2 ? (y2[i] - scaled_terms(*a2)[i]) * 0.5 : y2[i] - y1[i];
    const double tangent2 = b2 ? (scaled_terms(*b2)[i] - y1[i]) * 0.5 : y2[i] - y1[i];
    out[i] = hermite(t, y1[i], y2[i], tangent1, tangent2) / focal;
  }
  DistortionTerms terms{above->terms.model, out[0], out[1], out[2]};
  // Slots the model does not use are forced to 0, whatever the calibrations held there.
  if (terms.model != DistortionModel::PtLens) terms.c = 0.0;
  if (terms.model == DistortionModel::Poly3) terms.b = 0.0;
  return terms;
}

// Adds to the database even when it returns false: that result means the XML was cut short or
// malformed, not that nothing was read. pugixml parses its own copy, so the text stays unchanged
// for was_closed to search.
bool parse_file(std::string_view /*file_name*/, std::string_view text, LensDb &into) {
  pugi::xml_document document;
  const pugi::xml_parse_result result = document.load_buffer(text.data(), text.size());
  Reader reader(into, static_cast<bool>(result), static_cast<std::size_t>(std::max<std::ptrdiff_t>(result.offset, 0)),
                text);
  reader.walk(document, true);
  return static_cast<bool>(result);
}

// Built on the first call and then shared; C++ makes concurrent first calls wait for it. A file
// with a read error still contributes its finished blocks, which is why the result is ignored.
const LensDb &db() {
  static const LensDb database = [] {
    LensDb built;
    for (const EmbeddedFile &file : embedded_files()) (void)parse_file(file.name, file.text(), built);
    return built;
  }();
  return database;
}

}  // namespace vornel::lens_db
