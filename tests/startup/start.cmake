torvin_add_test(start_routine_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/data_folder_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pc_code_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/port_list_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/small_windows_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stale_link_server_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/start_routine_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup_paths_test.cpp
)
# The start routine's tests run a copy of the staged install with its stand-in.
add_dependencies(start_routine_tests Nostrel Vestrel)
target_include_directories(start_routine_tests PRIVATE ${CMAKE_SOURCE_DIR}/tools/sample_data)
