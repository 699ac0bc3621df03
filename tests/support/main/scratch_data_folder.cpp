#include "support/fresh_child.h"
#include "support/test_paths.h"

#include <stdlib.h>

#include <gtest/gtest.h>

namespace {

// The writer keeps the key that signs its backups and the journal of its
// rewrites in the user's data folder, as the application keeps its presets
// and recipes: this program keeps them in a scratch folder of its own, set
// before any test runs, never the user's. A child started afresh keeps the
// one it inherits, and what is in it.
class ScratchDataFolder : public testing::Environment {
 public:
  void SetUp() override {
    if (!vornel::test::in_fresh_child()) ::setenv("XDG_DATA_HOME", vornel::test::scratch_dir("data home").c_str(), 1);
  }
};

[[maybe_unused]] testing::Environment *const scratch_data_folder =
    testing::AddGlobalTestEnvironment(new ScratchDataFolder);

}  // namespace
