# Install rules: the runtime and its headers for hosts to link, the library as a component in a
# directory of its own (it is loaded through the registry, never linked), the host tool, a CMake
# package with imported targets and a pkg-config file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ORLEKIN_COMPONENT_DIR ${CMAKE_INSTALL_LIBDIR}/orlekin)

# Installed binaries find the runtime relative to themselves, so any prefix works; $ORIGIN comes
# second for the build tree and for hosts that put every binary beside the runtime. The runtime
# itself needs no search path (its modules are opened by their path and find it loaded), and
# each entry costs a process's start failed lookups of the system's libraries.
file(RELATIVE_PATH tool_to_libdir ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
file(RELATIVE_PATH tool_to_component ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_LIBDIR}/orlekin/liborlekin.so)
set_target_properties(orlekin_host PROPERTIES INSTALL_RPATH "$ORIGIN/${tool_to_libdir};$ORIGIN")
set_target_properties(orlekin PROPERTIES INSTALL_RPATH "$ORIGIN/..;$ORIGIN")
set_target_properties(orlekinrt PROPERTIES INSTALL_RPATH ""
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
# The host tool's default library when none is built beside it.
target_compile_definitions(orlekin_host PRIVATE
  ORLEKIN_INSTALLED_COMPONENT="${tool_to_component}")

install(TARGETS orlekinrt EXPORT OrlekinTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS orlekin LIBRARY DESTINATION ${ORLEKIN_COMPONENT_DIR} NAMELINK_SKIP)
# The runtime's modules, which it loads from its own directory on first use: the UI backends
# (FLTK's when a display is there) and the drivers whose client library only they need.
get_property(runtime_modules GLOBAL PROPERTY ORLEKIN_RUNTIME_MODULES)
install(TARGETS ${runtime_modules} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS orlekin_host EXPORT OrlekinTargets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/orlekin DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# The interface declarations for early-bound hosts: one self-contained header made from the
# member lists that drive the library's own vtables.
file(READ ${CMAKE_SOURCE_DIR}/automation/Orlekin_TLB.h interfaces)
foreach(list IN ITEMS IDataCtl IFuncStorage ICodeSearch)
  file(READ ${CMAKE_SOURCE_DIR}/automation/${list}.members members)
  string(REPLACE "#include \"automation/${list}.members\"\n" "${members}" interfaces "${interfaces}")
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/automation/Orlekin_TLB.h ${CMAKE_SOURCE_DIR}/automation/IDataCtl.members
  ${CMAKE_SOURCE_DIR}/automation/IFuncStorage.members ${CMAKE_SOURCE_DIR}/automation/ICodeSearch.members)
file(WRITE ${CMAKE_BINARY_DIR}/include/orlekin/Orlekin_TLB.h "${interfaces}")
install(FILES ${CMAKE_BINARY_DIR}/include/orlekin/Orlekin_TLB.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orlekin)

# The same interfaces as a Pascal unit for hosts written in Free Pascal, installed beside the
# runtime's unit (include/orlekin/OrlekinRuntime.pas) that it uses.
set(pascal_unit ${CMAKE_BINARY_DIR}/include/orlekin/Orlekin_TLB.pas)
add_custom_command(
  OUTPUT ${pascal_unit}
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}/automation -DOUTPUT=${pascal_unit}
          -P ${CMAKE_SOURCE_DIR}/automation/WritePascalUnit.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/automation/WritePascalUnit.cmake
          ${CMAKE_SOURCE_DIR}/automation/MemberLists.cmake ${CMAKE_SOURCE_DIR}/automation/Orlekin_TLB.h
          ${CMAKE_SOURCE_DIR}/automation/IDataCtl.members ${CMAKE_SOURCE_DIR}/automation/IFuncStorage.members
          ${CMAKE_SOURCE_DIR}/automation/ICodeSearch.members
  COMMENT "Writing the Pascal unit from the member lists"
  VERBATIM)
add_custom_target(orlekin_pascal_unit ALL DEPENDS ${pascal_unit})
install(FILES ${pascal_unit} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orlekin)

set_target_properties(orlekinrt PROPERTIES EXPORT_NAME runtime)
set_target_properties(orlekin_host PROPERTIES EXPORT_NAME orlekin)
target_include_directories(orlekinrt INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Orlekin)
install(EXPORT OrlekinTargets NAMESPACE Orlekin:: DESTINATION ${package_dir})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/OrlekinConfig.cmake.in
  ${CMAKE_BINARY_DIR}/OrlekinConfig.cmake INSTALL_DESTINATION ${package_dir}
  PATH_VARS ORLEKIN_COMPONENT_DIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/OrlekinConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/OrlekinConfig.cmake ${CMAKE_BINARY_DIR}/OrlekinConfigVersion.cmake
        DESTINATION ${package_dir})

# The .pc file names the prefix that it is installed under (`cmake --install --prefix` included),
# so that pkg-config prints plain paths: written at install time from a template whose
# @prefix@ is left for then.
set(prefix "@prefix@")
configure_file(${CMAKE_SOURCE_DIR}/cmake/orlekin.pc.in ${CMAKE_BINARY_DIR}/orlekin.pc.in @ONLY)
install(CODE "
  set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${CMAKE_BINARY_DIR}/orlekin.pc.in\"
                 \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig/orlekin.pc\" @ONLY)")
# Programs linked with the runtime find it at once after an install into the system's own
# library directories (the loader's cache is renewed).
install(CODE "
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\" AND CMAKE_INSTALL_PREFIX MATCHES \"^/usr(/local)?$\")
    execute_process(COMMAND ldconfig RESULT_VARIABLE ldconfig_status ERROR_QUIET)
  endif()")
