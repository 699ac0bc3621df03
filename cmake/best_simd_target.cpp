// Prints the name of the best Highway target this processor runs, for the
// build to choose the kernels a sanitizer build compiles.
#include <hwy/targets.h>

#include <cstdint>
#include <cstdio>

int main() {
  // Only targets this compiler builds count; Highway numbers better targets
  // with lower bits.
  const std::int64_t targets = hwy::SupportedTargets() & HWY_TARGETS;
  std::printf("%s", hwy::TargetName(targets & -targets));
  return 0;
}
