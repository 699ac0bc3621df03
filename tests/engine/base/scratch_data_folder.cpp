#include "support/fresh_child.h"
#include "support/test_paths.h"

#include <stdlib.h>

#include <gtest/gtest.h>

namespace {

// The writer keeps the key that signs its backups in the user's data folder:
// this program keeps it in a scratch folder of its own, never the user's. A
// child started afresh keeps the one it inherits, and the key in it.
class ScratchDataFolder : public testing::Environment {
 public:
  void SetUp() override {
    if (!vornel::test::in_fresh_child()) ::setenv("XDG_DATA_HOME", vornel::test::scratch_dir("data home").c_str(), 1);
  }
};

[[maybe_unused]] testing::Environment *const scratch_data_folder =
    testing::AddGlobalTestEnvironment(new ScratchDataFolder);

}  // namespace
