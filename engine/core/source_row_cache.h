#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/grade_setup.h"
#include "gpu/image_allocator.h"

namespace vornel::grade {

// The source rows one worker is grading from, widened to float planes. The
// kernel samples floats while the source keeps its half floats, so each row a
// band reads is widened once into a slot here instead of the whole source
// into image-sized float planes. Rows read for the current output row keep
// their slots; any other row may give way to a new one, the row read longest
// ago first.
class SourceRowCache {
 public:
  struct Slot {
    float *planes[3];  // r, g, b
    bool empty;        // just taken for the row: the caller fills it
  };

  // Forgets every row and makes room for `slots` rows of `width` texels: at
  // least as many distinct rows as one output row reads.
  void reset(std::uint32_t width, std::size_t slots);

  // From here on, rows read for earlier output rows may be replaced.
  void next_output_row() { ++output_row_; }

  // The slot holding source row `row`, or the one taken for it.
  Slot find(std::int64_t row);

 private:
  struct Tag {
    std::int64_t row = -1;
    std::uint64_t output_row = 0;  // the last output row that read it
    std::uint64_t last_read = 0;
  };

  Slot slot(std::size_t index, bool empty);

  std::uint32_t width_ = 0;
  std::uint64_t output_row_ = 1;
  std::uint64_t reads_ = 0;
  std::vector<Tag> tags_;
  gpu::ImageVector<float> texels_;
};

// The most distinct source rows one output row reads: of the grade with the
// stages `setup` turns on, and of the halation's glow.
std::size_t rows_per_graded_row(const GradeSetup &setup);
std::size_t rows_per_glow_row(const GradeSetup &setup);

}  // namespace vornel::grade
