# The layer check on small trees of two layers, high using low: when a header of low
# includes one of high, directly or by a path that climbs with "../", the configure step
# fails and names the file and the include; with the include taken out, the same tree
# configures.
#   cmake -DLAYERS=<cmake/KorvaLayers.cmake> -DWORK=<scratch folder> -P layer_check_test.cmake

function(make_tree dir include_line)
  file(REMOVE_RECURSE ${dir})
  file(WRITE ${dir}/CMakeLists.txt
       "cmake_minimum_required(VERSION 3.20)\nproject(layers CXX)\ninclude(${LAYERS})\n"
       "korva_add_layer(low)\nkorva_add_layer(high DEPENDS low)\n")
  file(WRITE ${dir}/src/low/low.h "#pragma once\n${include_line}\nint Low();\n")
  file(WRITE ${dir}/src/low/low.cpp "#include \"low/low.h\"\nint Low() { return 1; }\n")
  file(WRITE ${dir}/src/high/high.h "#pragma once\n#include \"low/low.h\"\nint High();\n")
  file(WRITE ${dir}/src/high/high.cpp "#include \"high/high.h\"\nint High() { return Low(); }\n")
endfunction()

function(configure dir result output)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${dir} -B ${dir}/build RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  # CMake wraps the lines of its messages; the words are what is compared.
  string(REGEX REPLACE "[ \t\r\n]+" " " err "${err}")
  set(${result} ${rc} PARENT_SCOPE)
  set(${output} "${err}" PARENT_SCOPE)
endfunction()

make_tree(${WORK}/up "#include \"high/high.h\"")
configure(${WORK}/up rc err)
if(rc EQUAL 0)
  message(FATAL_ERROR "an include from low up to high configured")
endif()
if(NOT err MATCHES "src/low/low.h: #include \"high/high.h\" reaches up from layer low to layer high")
  message(FATAL_ERROR "the failure does not name the file and the include: ${err}")
endif()

# A climbing path is refused wherever it would lead, even to a header the layer may use.
foreach(climb "../high/high.h" "low/../high/high.h" "../low/low.h")
  make_tree(${WORK}/climb "#include \"${climb}\"")
  configure(${WORK}/climb rc err)
  if(rc EQUAL 0)
    message(FATAL_ERROR "the include \"${climb}\" configured")
  endif()
  if(NOT err MATCHES "src/low/low.h: #include \"${climb}\" climbs with \"../\"")
    message(FATAL_ERROR "the failure does not name the climbing include ${climb}: ${err}")
  endif()
endforeach()

make_tree(${WORK}/down "")
configure(${WORK}/down rc err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "a tree whose includes point down did not configure: ${err}")
endif()
file(REMOVE_RECURSE ${WORK})
