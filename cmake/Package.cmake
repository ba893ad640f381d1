# `cpack -G DEB` in the build directory makes the Debian package. Installing it registers the
# library in the machine-wide registry store; removing it unregisters it first.
set(CPACK_PACKAGE_NAME orlekin)
set(CPACK_PACKAGE_VENDOR "Orlekin developers")
set(CPACK_PACKAGE_CONTACT "Orlekin developers <orlekin@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "In-process automation components for desktop business applications")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
# Dependencies are read off the installed binaries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_SOURCE_DIR}/packaging/debian/postinst ${CMAKE_SOURCE_DIR}/packaging/debian/prerm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
