# The product folders as libraries, one per folder, and the check that holds their order.
#
# ulm_layer(NAME FOLDER [EXCLUDE file...] [GENERATED file...])
#   A static library of FOLDER/*.cpp (less the EXCLUDEd files, plus GENERATED sources from the
#   build tree). The caller names what it links with target_link_libraries: the folders below it
#   that its sources include from, and the system libraries it calls itself.
#
# ulm_layer_checks()
#   For every layer NAME, a program NAME_link_check built with `all`: an empty main, every object
#   of NAME (--whole-archive, so nothing is left out for want of a caller) and otherwise only what
#   NAME's own link interface brings. A symbol that a folder uses from a folder above it, or from
#   a system library it does not name, has no definition there, and the link fails with
#   "undefined reference". The normal programs would not show it reliably: a static archive
#   resolves an upward reference by chance of link order, or not at all.
#   tests/check_layer_links_test.sh shows on a small tree that an upward call fails the build.
function(ulm_layer name folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "EXCLUDE;GENERATED")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  foreach(file IN LISTS arg_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${file})
  endforeach()
  add_library(${name} STATIC ${sources} ${arg_GENERATED})
  set_property(GLOBAL APPEND PROPERTY ULM_LAYERS ${name})
endfunction()

# Off where the objects cannot link into a plain program on their own: the libFuzzer tree's
# coverage hooks come only with -fsanitize=fuzzer.
option(ULM_LAYER_CHECKS "Link each folder's library alone to catch upward references" ON)

function(ulm_layer_checks)
  if(NOT ULM_LAYER_CHECKS OR ULM_FUZZ)
    return()
  endif()
  get_property(layers GLOBAL PROPERTY ULM_LAYERS)
  foreach(layer IN LISTS layers)
    add_executable(${layer}_link_check ${CMAKE_SOURCE_DIR}/cmake/link_check_main.cpp)
    target_link_libraries(${layer}_link_check PRIVATE
      -Wl,--whole-archive ${layer} -Wl,--no-whole-archive)
  endforeach()
endfunction()
