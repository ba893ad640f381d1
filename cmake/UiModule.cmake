# A UI backend as a module beside the runtime: liborlekinrt-<name>.so, chosen by ORLEKIN_UI=<name>
# and loaded on first use, so that the runtime needs none of the backend's libraries.
#   orlekin_ui_module(<name> SOURCES <files>... [LIBS <libraries>...] [FOR_TESTS])
# The target is orlekinrt-<name>. A FOR_TESTS module is built beside the runtime and never
# installed; the others are installed beside it (cmake/Install.cmake).
function(orlekin_ui_module name)
  cmake_parse_arguments(PARSE_ARGV 1 module "FOR_TESTS" "" "SOURCES;LIBS")
  set(target orlekinrt-${name})
  add_library(${target} MODULE ${module_SOURCES})
  target_link_libraries(${target} PRIVATE orlekinrt ${module_LIBS})
  target_link_options(${target} PRIVATE -Wl,--no-undefined)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
  if(NOT module_FOR_TESTS)
    set_property(GLOBAL APPEND PROPERTY ORLEKIN_UI_MODULES ${target})
  endif()
endfunction()
