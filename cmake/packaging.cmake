# What `cmake --install` puts under the prefix, in the GNUInstallDirs layout (on
# Debian the libraries go to the multiarch folder, lib/<triplet>), each file in an
# install component, and the Debian packages `cpack -G DEB` makes of the components:
#   runtime  liborvennadesigner0     lib/libOrvennaDesigner.so.0.1.0 and its SONAME link
#   tracer   liborvennatracer0       lib/libOrvennaTracer.so.0.1.0 and its SONAME link
#            (the picture tracer's C library, which the Python package loads)
#   dev      liborvennadesigner-dev  include/orvenna/designer.h, orvenna/orvenna_tracer.h,
#            the .so links, lib/cmake/OrvennaDesigner/ (find_package(OrvennaDesigner
#            CONFIG) gives the imported target Orvenna::Designer, with its version),
#            lib/pkgconfig/orvenna-designer.pc
#   tools    orvenna                 bin/orvenna, which finds the library of its own
#            prefix (RUNPATH), and share/man/man1/orvenna.1, made from its help texts
#   studio   orvenna-studio          bin/orvenna-studio and its manual page
#   python   python3-orvenna         the Python package, in Debian's dist-packages
# Every Debian package carries the copyright file and the changelog; the binaries are
# stripped, their debug symbols in a -dbgsym package each.
if(CMAKE_LIBRARY_ARCHITECTURE AND EXISTS /etc/debian_version AND
   (NOT DEFINED CACHE{CMAKE_INSTALL_LIBDIR} OR "$CACHE{CMAKE_INSTALL_LIBDIR}" STREQUAL "lib"))
  set(CMAKE_INSTALL_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}" CACHE PATH
      "Object code libraries (the multiarch folder on Debian)" FORCE)
endif()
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
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
install(FILES ${PROJECT_SOURCE_DIR}/include/orvenna/designer.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orvenna COMPONENT dev)

# The tracer's C library follows the same version rule as the modelling library.
set_target_properties(OrvennaTracer PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
install(TARGETS OrvennaTracer LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT tracer NAMELINK_COMPONENT dev)
install(FILES ${PROJECT_SOURCE_DIR}/tools/tracer_c/orvenna_tracer.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orvenna
  COMPONENT dev)

set(_orvenna_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/OrvennaDesigner)
install(EXPORT OrvennaDesignerTargets NAMESPACE Orvenna:: DESTINATION ${_orvenna_cmake_dir} COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/OrvennaDesignerConfig.cmake.in
  ${PROJECT_BINARY_DIR}/OrvennaDesignerConfig.cmake INSTALL_DESTINATION ${_orvenna_cmake_dir}
  PATH_VARS CMAKE_INSTALL_LIBDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/OrvennaDesignerConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/OrvennaDesignerConfig.cmake
  ${PROJECT_BINARY_DIR}/OrvennaDesignerConfigVersion.cmake DESTINATION ${_orvenna_cmake_dir} COMPONENT dev)

# The pkg-config file names its prefix relative to its own folder, so that the tree
# works wherever `cmake --install --prefix` or a package puts it.
file(RELATIVE_PATH ORVENNA_PC_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" ORVENNA_PC_PREFIX "\${pcfiledir}/${ORVENNA_PC_PREFIX}")
file(RELATIVE_PATH ORVENNA_PC_LIBDIR ${CMAKE_INSTALL_PREFIX} ${CMAKE_INSTALL_FULL_LIBDIR})
file(RELATIVE_PATH ORVENNA_PC_INCLUDEDIR ${CMAKE_INSTALL_PREFIX} ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(${PROJECT_SOURCE_DIR}/cmake/orvenna-designer.pc.in
  ${PROJECT_BINARY_DIR}/orvenna-designer.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/orvenna-designer.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

# orvenna loads the library with dlopen by its file name; its RUNPATH points the
# loader at the library folder of the same prefix.
file(RELATIVE_PATH _orvenna_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set_target_properties(orvenna orvenna-studio PROPERTIES INSTALL_RPATH "\$ORIGIN/${_orvenna_bin_to_lib}")
install(TARGETS orvenna RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
install(TARGETS orvenna-studio RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT studio)

# The manual pages: the programs' own help texts, set as man pages, compressed as
# Debian installs them.
set(_orvenna_manual ${PROJECT_BINARY_DIR}/orvenna.1)
add_custom_command(OUTPUT ${_orvenna_manual} ${_orvenna_manual}.gz
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:orvenna> -DOUTPUT=${_orvenna_manual}
          -DVERSION=${PROJECT_VERSION} -P ${PROJECT_SOURCE_DIR}/cmake/orvenna_manual.cmake
  COMMAND gzip -9n -c ${_orvenna_manual} > ${_orvenna_manual}.gz
  DEPENDS orvenna ${PROJECT_SOURCE_DIR}/cmake/orvenna_manual.cmake
  COMMENT "Making the orvenna manual page from its help texts")
set(_orvenna_studio_manual ${PROJECT_BINARY_DIR}/orvenna-studio.1)
add_custom_command(OUTPUT ${_orvenna_studio_manual}.gz
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:orvenna-studio> -DOUTPUT=${_orvenna_studio_manual}
          -DVERSION=${PROJECT_VERSION} -P ${PROJECT_SOURCE_DIR}/cmake/orvenna_studio_manual.cmake
  COMMAND gzip -9n -c ${_orvenna_studio_manual} > ${_orvenna_studio_manual}.gz
  DEPENDS orvenna-studio ${PROJECT_SOURCE_DIR}/cmake/orvenna_studio_manual.cmake
  COMMENT "Making the orvenna-studio manual page from its help text")
add_custom_target(orvenna_manual ALL DEPENDS ${_orvenna_manual} ${_orvenna_manual}.gz ${_orvenna_studio_manual}.gz)
install(FILES ${_orvenna_manual}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 RENAME orvenna.1.gz COMPONENT tools)
install(FILES ${_orvenna_studio_manual}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 RENAME orvenna-studio.1.gz
  COMPONENT studio)

# The Python package, for the Debian package only (a prefix gets it with pip, see the
# README), as Debian's own Python packages lie: the modules in
# dist-packages (no byte code: Python writes it where it may) and the metadata that
# pip and importlib.metadata read.
set(_orvenna_python_dir lib/python3/dist-packages)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/python/orvenna DESTINATION ${_orvenna_python_dir} COMPONENT python
  EXCLUDE_FROM_ALL FILES_MATCHING PATTERN "*.py" PATTERN "py.typed" PATTERN "__pycache__" EXCLUDE)
set(_orvenna_dist_info ${PROJECT_BINARY_DIR}/python-dist-info/orvenna-${PROJECT_VERSION}.dist-info)
file(WRITE ${_orvenna_dist_info}/METADATA "Metadata-Version: 2.1\nName: orvenna\nVersion: ${PROJECT_VERSION}\n"
  "Summary: Python interface of the Orvenna Designer modelling core\nRequires-Python: >=3.9\n"
  "Requires-Dist: numpy\n")
file(WRITE ${_orvenna_dist_info}/INSTALLER "dpkg\n")
file(WRITE ${_orvenna_dist_info}/top_level.txt "orvenna\n")
install(DIRECTORY ${_orvenna_dist_info} DESTINATION ${_orvenna_python_dir} COMPONENT python EXCLUDE_FROM_ALL)

# The Debian packages, one per component, under /usr.
set(_orvenna_packages
  runtime liborvennadesigner0 tracer liborvennatracer0 dev liborvennadesigner-dev
  tools orvenna studio orvenna-studio python python3-orvenna)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
  COMMAND gzip -9n -c ${PROJECT_BINARY_DIR}/debian/changelog > ${PROJECT_BINARY_DIR}/debian/changelog.gz
  DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog)
add_custom_target(orvenna_debian_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz)
while(_orvenna_packages)
  list(POP_FRONT _orvenna_packages _component _package)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${_package} COMPONENT ${_component} EXCLUDE_FROM_ALL)
  string(TOUPPER ${_component} _component)
  set(CPACK_DEBIAN_${_component}_PACKAGE_NAME ${_package})
endwhile()

set(CPACK_PACKAGE_NAME orvenna-designer)
set(CPACK_PACKAGE_VENDOR "Orvenna Company")
set(CPACK_PACKAGE_CONTACT "Orvenna Company <support@orvenna.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.orvenna.example/designer")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime tracer dev tools studio python)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE orvenna-designer)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Orvenna Company <support@orvenna.example>")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The run-time dependencies from the linked libraries (dpkg-shlibdeps), and a shlibs
# file for the libraries, so that programs built on them depend on them in turn.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# Stripped binaries; their debug symbols in a -dbgsym package each (mended after
# CPack made them, see the script).
foreach(_component RUNTIME TRACER TOOLS STUDIO)
  set(CPACK_DEBIAN_${_component}_DEBUGINFO_PACKAGE ON)
endforeach()
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian/repair_dbgsym.cmake)
# The libraries' packages tell the dynamic loader's cache about them with a trigger.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/triggers)
set(CPACK_DEBIAN_TRACER_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/triggers)

set(_orvenna_exact "(= ${PROJECT_VERSION})")
# The one package of earlier versions held what these hold now.
foreach(_component RUNTIME TRACER DEV TOOLS)
  set(CPACK_DEBIAN_${_component}_PACKAGE_BREAKS "orvenna-designer")
  set(CPACK_DEBIAN_${_component}_PACKAGE_REPLACES "orvenna-designer")
endforeach()
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "modelling core of a sketch-based 3D shape designer
The library turns closed outlines drawn by a person into rounded solids:
strokes join, cut or intersect what was drawn before, and every stroke can be
re-placed, recoloured, mirrored and given painted relief. It draws into the
host's OpenGL context (opened on the first drawing command, so that hosts that
never draw need no OpenGL) and exports meshes in ten formats.")
set(CPACK_DEBIAN_TRACER_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_TRACER_DESCRIPTION "picture tracer of Orvenna Designer
The C library traces the silhouette of a PNG or JPEG picture into closed
outlines fit for the Orvenna Designer library: its regions and, if asked,
their holes.")
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
  "liborvennadesigner0 ${_orvenna_exact}, liborvennatracer0 ${_orvenna_exact}")
set(CPACK_COMPONENT_DEV_DESCRIPTION "development files of the Orvenna Designer library
The C header of the modelling library (C99 and C++) and of the picture tracer,
the CMake package (find_package(OrvennaDesigner CONFIG) gives the target
Orvenna::Designer) and the pkg-config file orvenna-designer.")
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION graphics)
# The programs load the library with dlopen: dpkg-shlibdeps cannot see it.
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "liborvennadesigner0 ${_orvenna_exact}")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "command-line host of the Orvenna Designer library
orvenna builds sketch files (JSON outlines and their settings) with the
library and renders them offscreen into PNG pictures or writes their meshes
(OBJ, PLY, STL, OFF, VRML, glTF, COLLADA, X3D, DXF, 3MF); it also traces
pictures into sketches.")
set(CPACK_DEBIAN_STUDIO_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_STUDIO_PACKAGE_DEPENDS "liborvennadesigner0 ${_orvenna_exact}")
set(CPACK_COMPONENT_STUDIO_DESCRIPTION "sketch solids in a window with Orvenna Designer
orvenna-studio opens a window to draw outlines in, which the library inflates
into rounded solids; it saves sketch files, exports meshes and takes
screenshots.")
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
  "python3:any, python3-numpy, liborvennadesigner0 ${_orvenna_exact}, liborvennatracer0 ${_orvenna_exact}")
set(CPACK_COMPONENT_PYTHON_DESCRIPTION "Python interface of the Orvenna Designer library
The package orvenna wraps the library's C interface with ctypes, with numpy
arrays in and out: scenes, groups and strokes, the final build with progress
and Ctrl+C, meshes, exports, sketch files and pictures traced into outlines.")
include(CPack)
