/*
 * Places the sidecar store under the temporary folder, a member declared earlier and so already
 * created.
 */
#include "fake_library.h"

namespace vornel::session::test {

FakeLibrary::FakeLibrary(bridge::Recipe defaultRecipe)
    : store(std::make_unique<bridge::RecipeSidecarStore>(folder.path() + QStringLiteral("/recipes"))),
      defaultRecipe_(std::move(defaultRecipe)) {}

}  // namespace vornel::session::test
