torvin_add_test(startup_data_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/data_test_files.h
  ${CMAKE_CURRENT_LIST_DIR}/config_lines_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/type_tables_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/coefficient_sets_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/presets_test.cpp
)
target_link_libraries(startup_data_tests PRIVATE torvin_scramble_writer)
