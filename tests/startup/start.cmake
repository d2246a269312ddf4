torvin_add_test(start_routine_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/data_folder_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pc_code_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/port_list_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/small_windows_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stale_link_server_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup_paths_test.cpp
)
