# SPDX-License-Identifier: MIT
# ctest script: the source folders depend one way, symbol <- raster <-
# interface, and only interface/ sees the public header.
#
#   cmake -DSOURCE_DIR=<src> -P cmake/checks/layers.cmake
#
# A file in symbol/ may include only symbol/ headers; one in raster/ symbol/
# and raster/ headers; interface/ anything. quvin.h belongs to interface/.
set(allowed_symbol "symbol")
set(allowed_raster "symbol|raster")
set(allowed_interface "symbol|raster|interface")

get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
set(faults "")
foreach(layer symbol raster interface)
  file(GLOB sources "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
  foreach(source ${sources})
    file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
    file(STRINGS "${source}" includes REGEX "^#include \"")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
      if(header STREQUAL "quvin.h")
        if(NOT layer STREQUAL "interface")
          string(APPEND faults "  ${name}: includes quvin.h\n")
        endif()
      elseif(NOT header MATCHES "^(${allowed_${layer}})/")
        string(APPEND faults "  ${name}: includes ${header}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "includes against the direction symbol <- raster <- interface:\n${faults}")
endif()
message(STATUS "layers: symbol <- raster <- interface, quvin.h in interface only")
