# Orlekin.dll: exactly the four entry points of the .def file, the C and C++ runtimes linked in
# so that it needs only system DLLs.
target_sources(orlekin PRIVATE ${CMAKE_SOURCE_DIR}/automation/Orlekin.def)
set_target_properties(orlekin PROPERTIES OUTPUT_NAME Orlekin PREFIX "")
target_link_options(orlekin PRIVATE -static -static-libgcc -static-libstdc++)
