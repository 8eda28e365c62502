# The program's layers, each a static library of the sources in src/<layer>/ (an interface
# library when the layer is headers only). A layer may use only the layers it declares (and
# what those declare in turn): korva_add_layer links them, and korva_check_layer_includes
# fails the configure step when a source includes a header of any other layer, or names a
# header by a path that climbs with "../", naming the file and the include.

# korva_add_layer(<layer> [DEPENDS <layer>...])
function(korva_add_layer layer)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${layer}/*.cpp)
  if(sources)
    add_library(korva_${layer} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(korva_${layer} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(korva_${layer} ${scope} ${CMAKE_SOURCE_DIR}/src)
  foreach(dep IN LISTS ARG_DEPENDS)
    target_link_libraries(korva_${layer} ${scope} korva_${dep})
  endforeach()
  # What the layer may include: itself, its declared layers and everything those may include.
  set(allowed ${layer})
  foreach(dep IN LISTS ARG_DEPENDS)
    if(NOT DEFINED KORVA_LAYER_REACH_${dep})
      message(FATAL_ERROR "Layer ${layer} depends on ${dep}, which is not declared before it")
    endif()
    list(APPEND allowed ${KORVA_LAYER_REACH_${dep}})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set(KORVA_LAYER_REACH_${layer} ${allowed} PARENT_SCOPE)
  list(APPEND KORVA_LAYERS ${layer})
  set(KORVA_LAYERS ${KORVA_LAYERS} PARENT_SCOPE)
  korva_check_layer_includes(${layer} "${allowed}")
endfunction()

# Fails when a source or header of src/<layer>/ includes "<other>/..." for a layer <other>
# outside allowed. Only the includes of the project's own layers are looked at, and any
# quoted include that climbs with "../" (which would let a file reach past the check).
function(korva_check_layer_includes layer allowed)
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${layer}/*.cpp
       ${CMAKE_SOURCE_DIR}/src/${layer}/*.h)
  foreach(file IN LISTS files)
    file(STRINGS ${file} climbing REGEX "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*/)?\\.\\./")
    foreach(line IN LISTS climbing)
      file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${file})
      string(STRIP "${line}" line)
      message(FATAL_ERROR "${shown}: ${line} climbs with \"../\": name the header from src/ "
                          "as \"<layer>/<file>\"")
    endforeach()
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([a-z_]+)/.*$" "\\1" target "${line}")
      if(NOT EXISTS ${CMAKE_SOURCE_DIR}/src/${target})
        continue()
      endif()
      list(FIND allowed ${target} at)
      if(at EQUAL -1)
        file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${file})
        string(STRIP "${line}" line)
        message(FATAL_ERROR "${shown}: ${line} reaches up from layer ${layer} to layer "
                            "${target} (${layer} may use: ${allowed})")
      endif()
    endforeach()
  endforeach()
endfunction()
