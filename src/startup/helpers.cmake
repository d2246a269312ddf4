# Shared helpers and the text-file reader.
target_sources(torvin_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/glob_funct.h
  ${CMAKE_CURRENT_LIST_DIR}/byte_arrays.h ${CMAKE_CURRENT_LIST_DIR}/byte_arrays.cpp
  ${CMAKE_CURRENT_LIST_DIR}/date_text.h ${CMAKE_CURRENT_LIST_DIR}/date_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/error_message.h ${CMAKE_CURRENT_LIST_DIR}/error_message.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_helpers.h ${CMAKE_CURRENT_LIST_DIR}/file_helpers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/number_format.h ${CMAKE_CURRENT_LIST_DIR}/number_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scrambled_form.h ${CMAKE_CURRENT_LIST_DIR}/scrambled_form.cpp
  ${CMAKE_CURRENT_LIST_DIR}/system_info.h ${CMAKE_CURRENT_LIST_DIR}/system_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_file.h ${CMAKE_CURRENT_LIST_DIR}/text_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/waits.h ${CMAKE_CURRENT_LIST_DIR}/waits.cpp
)
