#include "core/memory_budget.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace vornel::memory {
namespace {

std::atomic<std::uint64_t> chosen_budget{0};  // 0: the machine's own

constexpr std::string_view kTooLarge = "image is too large to process here";

std::uint64_t machine_budget() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGESIZE);
  // Without an answer, assume a small machine rather than none.
  if (pages <= 0 || page_size <= 0) return std::uint64_t{3} << 30;
  return static_cast<std::uint64_t>(pages) / 4 * 3 * static_cast<std::uint64_t>(page_size);
}

}  // namespace

std::uint64_t budget() {
  const std::uint64_t chosen = chosen_budget.load();
  return chosen != 0 ? chosen : machine_budget();
}

void set_budget(std::optional<std::uint64_t> bytes) { chosen_budget.store(bytes.value_or(0)); }

std::string too_large(std::uint64_t width, std::uint64_t height, std::uint64_t peak_bytes_per_pixel) {
  // Sides of up to 2^32 each: the product is taken in floating point.
  const double pixels = static_cast<double>(width) * static_cast<double>(height);
  const double needed = pixels * static_cast<double>(peak_bytes_per_pixel);
  char text[128];
  std::snprintf(text, sizeof text, " (%.0f MP needs about %.1f GB)", pixels / 1e6, needed / 1e9);
  return std::string(kTooLarge) + text;
}

bool is_size_refusal(std::string_view message) { return message.starts_with(kTooLarge); }

std::optional<std::string> refusal(std::uint64_t width, std::uint64_t height, std::uint64_t peak_bytes_per_pixel) {
  // Both sides are below 2^32, so the pixel count fits; the peak is checked
  // against the budget by division so that it cannot wrap.
  const std::uint64_t pixels = width * height;
  const std::uint64_t limit = budget();
  if (peak_bytes_per_pixel == 0 || pixels <= limit / peak_bytes_per_pixel) return std::nullopt;
  return too_large(width, height, peak_bytes_per_pixel);
}

}  // namespace vornel::memory
