torvin_add_test(startup_helpers_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/text_file_test.cpp
)
target_link_libraries(startup_helpers_tests PRIVATE torvin_scramble_writer)
