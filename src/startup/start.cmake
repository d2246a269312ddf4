# Paths, the serial-port list and its Linux port-number rule (shared with the
# stand-in link server), the start-up windows' logic.
target_sources(torvin_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/data_folder.h ${CMAKE_CURRENT_LIST_DIR}/data_folder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/busy_banner.h ${CMAKE_CURRENT_LIST_DIR}/busy_banner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dev_lister.h ${CMAKE_CURRENT_LIST_DIR}/dev_lister.cpp
  ${CMAKE_CURRENT_LIST_DIR}/enter_value.h ${CMAKE_CURRENT_LIST_DIR}/enter_value.cpp
  ${CMAKE_CURRENT_LIST_DIR}/language_chooser_layout.h ${CMAKE_CURRENT_LIST_DIR}/language_chooser_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/port_list.h ${CMAKE_CURRENT_LIST_DIR}/port_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/splash_fade.h
  ${CMAKE_CURRENT_LIST_DIR}/serial_port_numbers.h ${CMAKE_CURRENT_LIST_DIR}/serial_port_numbers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stale_link_server.h ${CMAKE_CURRENT_LIST_DIR}/stale_link_server.cpp
  ${CMAKE_CURRENT_LIST_DIR}/start_values.h
  ${CMAKE_CURRENT_LIST_DIR}/startup_paths.h ${CMAKE_CURRENT_LIST_DIR}/startup_paths.cpp
)
# The port list reads the present serial devices (Qt SerialPort needs only Qt Core).
target_link_libraries(torvin_core PUBLIC Qt6::SerialPort)
