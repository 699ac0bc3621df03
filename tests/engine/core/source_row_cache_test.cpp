#include "core/source_row_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace vornel::grade {
namespace {

constexpr std::uint32_t kWidth = 5;

// Reads rows as the kernel does: each output row's rows in turn, filling a
// slot it is handed empty with values made from the row's number.
struct Reader {
  SourceRowCache cache;
  int fills = 0;

  static float value(std::int64_t row, int plane) { return static_cast<float>(row * 3 + plane); }

  static bool holds(const SourceRowCache::Slot &slot, std::int64_t row) {
    for (int plane = 0; plane < 3; ++plane) {
      if (!std::all_of(slot.planes[plane], slot.planes[plane] + kWidth,
                       [&](float v) { return v == value(row, plane); })) {
        return false;
      }
    }
    return true;
  }

  // Every row read for the output row must still hold its own values once
  // the output row has read all of them.
  void read_output_row(const std::vector<std::int64_t> &rows) {
    cache.next_output_row();
    std::map<std::int64_t, SourceRowCache::Slot> read;
    for (const std::int64_t row : rows) {
      const SourceRowCache::Slot slot = cache.find(row);
      if (slot.empty) {
        ++fills;
        for (int plane = 0; plane < 3; ++plane) std::fill_n(slot.planes[plane], kWidth, value(row, plane));
      }
      read.emplace(row, slot);
    }
    for (const auto &[row, slot] : read) EXPECT_TRUE(holds(slot, row)) << "row " << row;
  }
};

std::vector<std::int64_t> window(std::int64_t centre, std::int64_t reach, std::int64_t height) {
  std::vector<std::int64_t> rows;
  for (std::int64_t dy = -reach; dy <= reach; ++dy)
    rows.push_back(std::clamp<std::int64_t>(centre + dy, 0, height - 1));
  return rows;
}

TEST(SourceRowCache, RowsOfTheCurrentOutputRowKeepTheirSlots) {
  constexpr std::int64_t kHeight = 40;
  struct Case {
    std::string name;
    std::size_t slots;
    std::vector<std::int64_t> (*rows)(std::int64_t y);
  };
  const Case cases[] = {
      {"a window sliding down, clamped at both edges", 5, [](std::int64_t y) { return window(y, 2, kHeight); }},
      {"a window and two rows far off moving at other speeds", 9,
       [](std::int64_t y) {
         std::vector<std::int64_t> rows = window(y, 2, kHeight);
         for (const std::int64_t far : {y * 3 / 4, std::min<std::int64_t>(y * 5 / 4 + 3, kHeight - 2)}) {
           rows.push_back(far);
           rows.push_back(far + 1);
         }
         return rows;
       }},
      {"rows read twice, in no order", 3,
       [](std::int64_t y) {
         return std::vector<std::int64_t>{y + 2, y, y + 2, y + 1, y};
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Reader reader;
    reader.cache.reset(kWidth, c.slots);
    for (std::int64_t y = 0; y < kHeight - 3; ++y) reader.read_output_row(c.rows(y));
  }
}

// With as many slots as the window holds, the row leaving the window is the
// one replaced, so each row is widened once.
TEST(SourceRowCache, ASlidingWindowWidensEachRowOnce) {
  constexpr std::int64_t kHeight = 30;
  Reader reader;
  reader.cache.reset(kWidth, 5);
  for (std::int64_t y = 0; y < kHeight; ++y) reader.read_output_row(window(y, 2, kHeight));
  EXPECT_EQ(reader.fills, kHeight);
}

TEST(SourceRowCache, ResetForgetsEveryRow) {
  Reader reader;
  reader.cache.reset(kWidth, 2);
  reader.read_output_row({4, 5});
  reader.cache.reset(kWidth, 2);
  reader.cache.next_output_row();
  EXPECT_TRUE(reader.cache.find(4).empty);
}

TEST(SourceRowCache, AnOutputRowReadingMoreRowsThanSlotsIsRefused) {
  SourceRowCache cache;
  cache.reset(kWidth, 2);
  cache.next_output_row();
  cache.find(0);
  cache.find(1);
  EXPECT_THROW(cache.find(2), std::logic_error);
}

}  // namespace
}  // namespace vornel::grade
