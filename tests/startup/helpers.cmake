torvin_add_test(startup_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/edition_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hex_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/numbers_test.cpp
)
