/*
 * Feeds a decoder's frame through a sink piece by piece, so texture, reduction and grey sums grow
 * together from one reused buffer. ConvertingSink calls begin() to size everything, asks
 * destination() where to put scene values, then hands finished rows to converted().
 * develop_source() runs that exchange, checks the reply and only then gives the result away.
 */
#include "core/raw_source.h"

#include <memory>

#include <tbb/parallel_invoke.h>

#include "core/grade_renderer.h"
#include "core/raw_frame_sink.h"
#include "core/triangle_resize.h"

namespace vornel::raw {
namespace {

// Each piece of the frame, once converted, goes into the source texels, the
// reduction and the grey-world sums; the scene values of one piece are all
// that is ever held.
class SourceSink final : public ConvertingSink {
 public:
  SourceSink(const DevelopSettings &settings, std::uint32_t long_edge, GreyWorld &grey)
      : ConvertingSink(settings), long_edge_(long_edge), grey_(grey) {}

  DevelopedSource source;

 private:
  void begin(std::uint32_t width, std::uint32_t height) override {
    source = DevelopedSource{
        width,
        height,
        std::make_shared<gpu::Texture>(grade::scene_source_descriptor(width, height), gpu::Contents::Undefined),
        std::nullopt,
        {1.0F, 1.0F, 1.0F}};
    reducer_.reset();
    const ReducedSize size = reduced_size(width, height, long_edge_);
    if (size.width != width || size.height != height) {
      source.reduced =
          SceneImage{size.width, size.height, gpu::ImageVector<float>(std::size_t{size.width} * size.height * 3)};
      // The reducer is handed source.reduced's pixels as its output, so that image has to be
      // allocated first.
      reducer_.emplace(3, width, height, size.width, size.height, source.reduced->pixels);
    }
    // The sums belong to the caller; a develop that fails partway can leave them partly filled.
    grey_ = GreyWorld{};
    row_values_ = std::size_t{width} * 3;
    rows_.resize(rows_per_piece() * row_values_);
  }

  // Every piece lands in the same buffer, so converted() must be done with one before the next is
  // written; parallel_invoke returns only when both tasks have finished.
  float *destination(std::uint32_t, std::uint32_t) override { return rows_.data(); }

  void converted(std::uint32_t first, std::uint32_t count) override {
    const std::span<const float> rows(rows_.data(), count * row_values_);
    // Three values in, four out: a row of 100 pixels holds 300 floats and fills 400 HalfBits of
    // texture.
    const std::size_t row_texels = row_values_ / 3 * 4 * sizeof(HalfBits);
    // The grey world sums in pixel order on one thread while the others
    // convert and reduce.
    tbb::parallel_invoke([&] { grey_.add(rows); },
                         [&] {
                           rgb_to_rgba16f(rows, source.texels->bytes().subspan(first * row_texels, count * row_texels));
                           if (reducer_) reducer_->add_rows(rows);
                         });
  }

  std::uint32_t long_edge_;
  GreyWorld &grey_;
  std::optional<TriangleReducer> reducer_;
  std::size_t row_values_ = 0;
  gpu::ImageVector<float> rows_;
};

}  // namespace

RawResult<DevelopedSource> develop_source(const OpenedRawFile &file, const DevelopSettings &settings,
                                          std::uint32_t long_edge, GreyWorld &grey) {
  SourceSink sink(settings, long_edge, grey);
  auto developed = file.develop(std::nullopt, sink);
  if (!developed.has_value()) return unsupported(developed.error());
  const raw_proto::response::Developed &frame = developed.value();
  if (auto fault = frame_fault(frame.width, frame.height, frame.len)) return *fault;
  sink.source.texels->mark_written();
  sink.source.wb_scale = frame.wb_scale;
  // A member is not moved implicitly on return, hence the explicit move.
  return std::move(sink.source);
}

}  // namespace vornel::raw
