# Configuration lines, type tables, coefficient sets and presets.
target_sources(torvin_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/config_lines.h ${CMAKE_CURRENT_LIST_DIR}/config_lines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/type_tables.h ${CMAKE_CURRENT_LIST_DIR}/type_tables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/coefficient_sets.h ${CMAKE_CURRENT_LIST_DIR}/coefficient_sets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/presets.h ${CMAKE_CURRENT_LIST_DIR}/presets.cpp
)
