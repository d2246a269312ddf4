# Copies the sample install tree into one edition's stage folder, giving each
# edition-specific file that edition's name.
#   cmake -DSRC=<install dir> -DDST=<stage dir> -DEDITION=first|second -P stage_tree.cmake
if(NOT SRC OR NOT DST OR NOT EDITION)
  message(FATAL_ERROR "stage_tree.cmake needs SRC, DST and EDITION")
endif()

set(second_names
  "SetObd.ini=SetZnA.ini"
  "ConfigScObd.ini=ConfigZentra.ini"
  "dmx.diz=dzn.diz"
  "dmx.con=dzn.con"
  "VepMarlix_Hw3.frh=VepZentra_Hw3.frh"
  "VepMarlix_Hw5.frh=VepZentra_Hw5.frh"
  "VepMarlix_48P.frh=VepZentra_48P.frh"
  "OsciSetMX.ini=OsciSetZN.ini"
  "MRLXTun.Txt=ZntrTun.Txt"
  "mx.tmp=zr.tmp"
)

file(GLOB_RECURSE files RELATIVE "${SRC}" "${SRC}/*")
foreach(orig IN LISTS files)
  set(rel "${orig}")
  # Files under first/ or second/ belong to that edition only, under their own names.
  if(rel MATCHES "^(first|second)/")
    string(REGEX REPLACE "^(first|second)/.*" "\\1" only "${rel}")
    if(NOT only STREQUAL EDITION)
      continue()
    endif()
    string(REGEX REPLACE "^(first|second)/" "" rel "${rel}")
    get_filename_component(dir "${rel}" DIRECTORY)
    get_filename_component(name "${rel}" NAME)
  else()
    get_filename_component(dir "${rel}" DIRECTORY)
    get_filename_component(name "${rel}" NAME)
    if(EDITION STREQUAL "second")
      foreach(pair IN LISTS second_names)
        string(REPLACE "=" ";" pair "${pair}")
        list(GET pair 0 from)
        list(GET pair 1 to)
        if(name STREQUAL from)
          set(name "${to}")
        endif()
      endforeach()
      string(REGEX REPLACE "\\.xmx$" ".xzq" name "${name}")
      string(REGEX REPLACE "\\.cmx$" ".czq" name "${name}")
    endif()
  endif()
  if(dir)
    set(out_dir "${DST}/${dir}")
  else()
    set(out_dir "${DST}")
  endif()
  file(MAKE_DIRECTORY "${out_dir}")
  file(COPY_FILE "${SRC}/${orig}" "${out_dir}/${name}" ONLY_IF_DIFFERENT)
endforeach()
foreach(sub bin lng lng/ico snd img pdf Data Tune)
  file(MAKE_DIRECTORY "${DST}/${sub}")
endforeach()
