# A module of the runtime, beside it: liborlekinrt-<name>.so, loaded on first use through one
# entry symbol (platform/sys/SideModule.h), so that the runtime needs none of the module's
# libraries: a UI backend chosen by ORLEKIN_UI=<name>, or a driver that needs a client library.
#   orlekin_runtime_module(<name> SOURCES <files>... [LIBS <libraries>...] [FOR_TESTS])
# The target is orlekinrt-<name>. A FOR_TESTS module is built beside the runtime and never
# installed; the others are installed beside it (cmake/Install.cmake) and built with the tool.
function(orlekin_runtime_module name)
  cmake_parse_arguments(PARSE_ARGV 1 module "FOR_TESTS" "" "SOURCES;LIBS")
  set(target orlekinrt-${name})
  add_library(${target} MODULE ${module_SOURCES})
  target_link_libraries(${target} PRIVATE orlekinrt ${module_LIBS})
  target_link_options(${target} PRIVATE -Wl,--no-undefined)
  if(NOT module_FOR_TESTS)
    set_property(GLOBAL APPEND PROPERTY ORLEKIN_RUNTIME_MODULES ${target})
  endif()
endfunction()
