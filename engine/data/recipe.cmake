# The recipe contract (parameters, groups, colour-mix bands) and the slider
# order of each client platform.
vornel_embed(vornel_engine_objects recipe_schema_json ${CMAKE_CURRENT_LIST_DIR}/recipe.schema.json)
vornel_embed(vornel_engine_objects slider_sets_json ${CMAKE_CURRENT_LIST_DIR}/slider-sets.json)
