# Shared helpers and the text-file reader.
target_sources(torvin_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/file_helpers.h ${CMAKE_CURRENT_LIST_DIR}/file_helpers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scrambled_form.h ${CMAKE_CURRENT_LIST_DIR}/scrambled_form.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_file.h ${CMAKE_CURRENT_LIST_DIR}/text_file.cpp
)
