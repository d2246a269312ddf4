torvin_add_test(startup_helpers_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/byte_arrays_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/error_message_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_helpers_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/number_format_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scramble_tool_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/system_info_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/waits_test.cpp
)
target_link_libraries(startup_helpers_tests PRIVATE torvin_scramble_writer)
# The tool tests run the writer itself.
add_dependencies(startup_helpers_tests torvin_scramble)
target_compile_definitions(startup_helpers_tests PRIVATE TORVIN_SCRAMBLE_TOOL="$<TARGET_FILE:torvin_scramble>")
