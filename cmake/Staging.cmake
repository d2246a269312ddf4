# Stages a runnable install tree per edition: <build>/stage/TorvinOBD and
# <build>/stage/TorvinQMX, the programs and link servers in their bin folders.
foreach(edition first second)
  if(edition STREQUAL "first")
    set(stage_name TorvinOBD)
  else()
    set(stage_name TorvinQMX)
  endif()
  add_custom_target(stage_${edition} ALL
    COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR}/install
            -DDST=${TORVIN_STAGE_DIR}/${stage_name} -DEDITION=${edition}
            -P ${CMAKE_SOURCE_DIR}/cmake/stage_tree.cmake
    COMMENT "Staging the ${stage_name} install tree"
    VERBATIM)
endforeach()

# Puts an executable into one edition's staged bin folder.
function(torvin_stage_executable target edition)
  if(edition STREQUAL "first")
    set(stage_name TorvinOBD)
  else()
    set(stage_name TorvinQMX)
  endif()
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${TORVIN_STAGE_DIR}/${stage_name}/bin)
  add_dependencies(${target} stage_${edition})
endfunction()
