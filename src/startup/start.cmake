# Start routine, paths and the serial-port list.
target_sources(torvin_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/startup_paths.h ${CMAKE_CURRENT_LIST_DIR}/startup_paths.cpp
)
