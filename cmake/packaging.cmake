# What `cmake --install` puts under the prefix, in the GNUInstallDirs layout, and the
# Debian package `cpack -G DEB` makes of it:
#   lib/      libOrvennaDesigner.so.0.1.0, its SONAME link .so.0 and the .so link;
#             the picture tracer's C library libOrvennaTracer.so.0.1.0 likewise (the
#             Python package finds it there through the dynamic loader)
#   include/  orvenna/designer.h, orvenna/orvenna_tracer.h
#   lib/cmake/OrvennaDesigner/  the CMake package (find_package(OrvennaDesigner
#             CONFIG) gives the imported target Orvenna::Designer), with its version
#   lib/pkgconfig/orvenna-designer.pc
#   bin/      orvenna, which finds the library of its own prefix (RUNPATH)
#   share/man/man1/orvenna.1, made from the program's --help texts
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The SONAME is libOrvennaDesigner.so.<major version>: the C interface only grows
# within a major version (a new command keeps every program that was linked before
# working); removing or changing a command raises the major version and so the
# SONAME.
set_target_properties(OrvennaDesigner PROPERTIES
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR} EXPORT_NAME Designer)
target_include_directories(OrvennaDesigner INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
add_library(Orvenna::Designer ALIAS OrvennaDesigner)

install(TARGETS OrvennaDesigner EXPORT OrvennaDesignerTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/orvenna/designer.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orvenna)

# The tracer's C library follows the same version rule as the modelling library.
set_target_properties(OrvennaTracer PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
install(TARGETS OrvennaTracer LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/tools/tracer_c/orvenna_tracer.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orvenna)

set(_orvenna_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/OrvennaDesigner)
install(EXPORT OrvennaDesignerTargets NAMESPACE Orvenna:: DESTINATION ${_orvenna_cmake_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/OrvennaDesignerConfig.cmake.in
  ${PROJECT_BINARY_DIR}/OrvennaDesignerConfig.cmake INSTALL_DESTINATION ${_orvenna_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/OrvennaDesignerConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/OrvennaDesignerConfig.cmake
  ${PROJECT_BINARY_DIR}/OrvennaDesignerConfigVersion.cmake DESTINATION ${_orvenna_cmake_dir})

# The pkg-config file names its prefix relative to its own folder, so that the tree
# works wherever `cmake --install --prefix` or a package puts it.
file(RELATIVE_PATH ORVENNA_PC_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" ORVENNA_PC_PREFIX "\${pcfiledir}/${ORVENNA_PC_PREFIX}")
file(RELATIVE_PATH ORVENNA_PC_LIBDIR ${CMAKE_INSTALL_PREFIX} ${CMAKE_INSTALL_FULL_LIBDIR})
file(RELATIVE_PATH ORVENNA_PC_INCLUDEDIR ${CMAKE_INSTALL_PREFIX} ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(${PROJECT_SOURCE_DIR}/cmake/orvenna-designer.pc.in
  ${PROJECT_BINARY_DIR}/orvenna-designer.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/orvenna-designer.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# orvenna loads the library with dlopen by its file name; its RUNPATH points the
# loader at the library folder of the same prefix.
file(RELATIVE_PATH _orvenna_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set_target_properties(orvenna PROPERTIES INSTALL_RPATH "\$ORIGIN/${_orvenna_bin_to_lib}")
install(TARGETS orvenna RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual page: the program's own help texts, set as a man page.
set(_orvenna_manual ${PROJECT_BINARY_DIR}/orvenna.1)
add_custom_command(OUTPUT ${_orvenna_manual}
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:orvenna> -DOUTPUT=${_orvenna_manual}
          -DVERSION=${PROJECT_VERSION} -P ${PROJECT_SOURCE_DIR}/cmake/orvenna_manual.cmake
  DEPENDS orvenna ${PROJECT_SOURCE_DIR}/cmake/orvenna_manual.cmake
  COMMENT "Making the orvenna manual page from its help texts")
add_custom_target(orvenna_manual ALL DEPENDS ${_orvenna_manual})
install(FILES ${_orvenna_manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# cpack -G DEB: one package with all of the above under /usr.
set(CPACK_PACKAGE_NAME orvenna-designer)
set(CPACK_PACKAGE_VENDOR "Orvenna Company")
set(CPACK_PACKAGE_CONTACT "support@orvenna.example")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Modelling core of a sketch-based 3D shape designer")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
# The run-time dependencies from the linked libraries (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
include(CPack)
