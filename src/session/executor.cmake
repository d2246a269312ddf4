# Request executor, block writers, offline application, stored-frame requests.
target_sources(torvin_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/request_codes.h
  ${CMAKE_CURRENT_LIST_DIR}/block_writers.h ${CMAKE_CURRENT_LIST_DIR}/block_writers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stored_frame_requests.h ${CMAKE_CURRENT_LIST_DIR}/stored_frame_requests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/adaptive_preset.h ${CMAKE_CURRENT_LIST_DIR}/adaptive_preset.cpp
  ${CMAKE_CURRENT_LIST_DIR}/request_executor.h ${CMAKE_CURRENT_LIST_DIR}/request_executor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/offline_requests.h ${CMAKE_CURRENT_LIST_DIR}/offline_requests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/offline_block_images.h ${CMAKE_CURRENT_LIST_DIR}/offline_block_images.cpp
)
