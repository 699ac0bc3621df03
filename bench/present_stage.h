#pragma once

// The 24-megapixel gradient JPEG the present benchmarks open, and one engine
// session with it open and a surface of the view's size attached through the
// C interface, as the canvas lends it.

#include <filesystem>
#include <fstream>
#include <string>

#include "core/color_profile.h"
#include "core/export_encode.h"
#include "vornel_ffi.h"

namespace vornel::bench {

inline constexpr std::uint32_t kPresentPhotoWidth = 6000;
inline constexpr std::uint32_t kPresentPhotoHeight = 4000;
inline constexpr std::uint32_t kPresentViewWidth = 2560;
inline constexpr std::uint32_t kPresentViewHeight = 1600;

inline const std::filesystem::path &presentPhotoJpeg() {
  static const std::filesystem::path path = [] {
    RgbF32Image image = RgbF32Image::blank(kPresentPhotoWidth, kPresentPhotoHeight);
    for (std::uint32_t y = 0; y < kPresentPhotoHeight; ++y) {
      float *row = image.row(y);
      for (std::uint32_t x = 0; x < kPresentPhotoWidth; ++x) {
        row[x * 3] = static_cast<float>(x) / kPresentPhotoWidth;
        row[x * 3 + 1] = static_cast<float>(y) / kPresentPhotoHeight;
        row[x * 3 + 2] = 0.4f;
      }
    }
    const auto bytes = encode_with_options(image, {color::ColorProfile::srgb(), ExportFormat::jpeg(92)}).value();
    const auto file = std::filesystem::temp_directory_path() / "vornel-present-bench-24mp.jpg";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    return file;
  }();
  return path;
}

class PresentStage {
 public:
  // `layer` is the VornelSurface lent to the engine; it outlives the stage.
  explicit PresentStage(void *layer) {
    answer(vornel_session_open(session_, (R"({"path":")" + presentPhotoJpeg().string() + "\"}").c_str()));
    answer(vornel_session_attach_surface(session_, layer,
                                         (R"({"width":)" + std::to_string(kPresentViewWidth) + R"(,"height":)" +
                                          std::to_string(kPresentViewHeight) + "}")
                                             .c_str()));
  }
  ~PresentStage() { vornel_session_free(session_); }
  PresentStage(const PresentStage &) = delete;
  PresentStage &operator=(const PresentStage &) = delete;

  // One present with these request members; whether a frame was presented.
  bool present(const std::string &members) {
    return answer(vornel_session_present(session_,
                                         (R"({"photoId":"ffi-1","width":0,"height":0,)" + members + "}").c_str()))
               .rfind(R"({"ok":{"presented":true)", 0) == 0;
  }

  // The request members of pan step `step`: the view moved sideways at half
  // scale over the last graded frame.
  static std::string panMembers(int step) {
    return R"("scale":0.5,"panX":)" + std::to_string(step % 64) + R"(,"panY":-12)";
  }

 private:
  static std::string answer(char *text) {
    std::string copy = text ? text : "<NULL>";
    vornel_free_string(text);
    return copy;
  }

  VornelSession *session_ = vornel_session_create();
};

}  // namespace vornel::bench
