#pragma once

// What each inspector section shows, made when the section opens. A section
// whose controls are not built yet shows an empty body.

#include "bridge/recipe_contract.h"
#include "develop/inspector_sections.h"

class QWidget;

namespace vornel::session {
class EditSession;
}

namespace vornel::develop {

// The section's own controls (not its nested sections); none when it has
// nothing to show yet.
QWidget *makeSectionContent(InspectorSectionKind kind, session::EditSession &session,
                            const bridge::RecipeContract &contract, bool filmStock);

}  // namespace vornel::develop
