# The built-in presets shown in the presets drawer.
vornel_embed(vornel_engine_objects presets_json ${CMAKE_CURRENT_LIST_DIR}/presets.json)
