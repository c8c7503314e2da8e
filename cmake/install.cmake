# Installation: the two libraries, the public headers, a CMake package with
# imported targets ovcgir::construct and ovcgir::platform, a pkg-config
# file, and the worked example as a project of its own.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set_target_properties(ovcgir_construct PROPERTIES EXPORT_NAME construct)
# The installed construction library finds the platform library beside it,
# whatever the program that loads it was linked with.
set_target_properties(ovcgir_construct PROPERTIES INSTALL_RPATH "$ORIGIN")
target_link_options(ovcgir_construct PRIVATE "LINKER:--enable-new-dtags")
set_target_properties(ovcgir_platform PROPERTIES EXPORT_NAME platform)

install(TARGETS ovcgir_platform ovcgir_construct
        EXPORT ovcgir_constructTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ ${PROJECT_SOURCE_DIR}/platform/include/
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ovcgir)
install(EXPORT ovcgir_constructTargets
        NAMESPACE ovcgir::
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ovcgir_construct)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ovcgir_constructConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/ovcgir_constructConfig.cmake
                              INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ovcgir_construct)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ovcgir_constructConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ovcgir_constructConfig.cmake
              ${PROJECT_BINARY_DIR}/ovcgir_constructConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ovcgir_construct)

configure_file(${PROJECT_SOURCE_DIR}/cmake/ovcgir_construct.pc.in ${PROJECT_BINARY_DIR}/ovcgir_construct.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/ovcgir_construct.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The worked example (a C block and its host) as source, with the project
# that builds it against the installed package.
install(FILES ${PROJECT_SOURCE_DIR}/examples/demo_host.cpp ${PROJECT_SOURCE_DIR}/examples/demo_block.c
              ${PROJECT_SOURCE_DIR}/examples/demo_block.h ${PROJECT_SOURCE_DIR}/examples/CMakeLists.txt
        DESTINATION ${CMAKE_INSTALL_DATADIR}/ovcgir_construct/examples)
