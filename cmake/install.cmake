# What `cmake --install` puts under the prefix: the control libraries, the automation layer and
# the loader, the public headers, the images the controls' pages refer to, a CMake package and
# pkg-config files. Everything is found relative to where it lands, so any --prefix works.
include(CMakePackageConfigHelpers)

set(HX_PACKAGE HalvexWebControls)
set(HX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/${HX_PACKAGE})
set(HX_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
# The images a page's ImagePath names: the tree lines, the icons, the background tile.
set(HX_IMAGES_DIR ${CMAKE_INSTALL_DATADIR}/halvex/images)

# target: export name, pkg-config name, description
set(hx_installed
  "hx_platform\;platform\;the automation layer: values, errors, objects, late binding, page context"
  "hx_loader\;loader\;creation by programmatic identifier from the control library files"
  "hx_httplib\;httplib\;the page context over cpp-httplib (header-only)"
  "hxlist\;list\;the ListView control"
  "hxtree\;tree\;the TreeView control"
  "hxmont\;month\;the MonthView control")

set(hx_targets)
foreach(entry ${hx_installed})
  list(GET entry 0 target)
  list(GET entry 1 export_name)
  if(TARGET ${target})
    set_target_properties(${target} PROPERTIES EXPORT_NAME ${export_name})
    # The same names under add_subdirectory as from the installed package.
    add_library(Halvex::${export_name} ALIAS ${target})
    list(APPEND hx_targets ${target})
  endif()
endforeach()

install(TARGETS ${hx_targets} EXPORT ${HX_PACKAGE}Targets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
# The public headers only: hx/frame/ is the libraries' own.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/hx DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  PATTERN frame EXCLUDE)
install(FILES ${PROJECT_BINARY_DIR}/include/hx/version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/hx)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/site/images/ DESTINATION ${HX_IMAGES_DIR})
# The theme of the modern markup, beside the demo site (which serves it as /theme/...).
install(FILES ${PROJECT_SOURCE_DIR}/theme/halvex.css ${PROJECT_SOURCE_DIR}/theme/icons.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/halvex/theme)

install(EXPORT ${HX_PACKAGE}Targets NAMESPACE Halvex:: DESTINATION ${HX_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/${HX_PACKAGE}Config.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/${HX_PACKAGE}Config.cmake
  INSTALL_DESTINATION ${HX_CMAKE_DIR}
  PATH_VARS HX_IMAGES_DIR)
# 0.x: only the same minor release promises the same interface.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/${HX_PACKAGE}ConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES
  ${CMAKE_CURRENT_LIST_DIR}/HalvexHttplib.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/${HX_PACKAGE}Config.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/${HX_PACKAGE}ConfigVersion.cmake
  DESTINATION ${HX_CMAKE_DIR})

# pkg-config: one file per target, named halvex-<export name>. The prefix is found from the
# file's own folder, so the installed tree may be moved or installed under any prefix.
file(RELATIVE_PATH HX_PC_TO_PREFIX /prefix/${HX_PKGCONFIG_DIR} /prefix)
string(REGEX REPLACE "/$" "" HX_PC_TO_PREFIX "${HX_PC_TO_PREFIX}")
set(HX_PC_DL_LIBS "")
foreach(lib ${CMAKE_DL_LIBS})
  string(APPEND HX_PC_DL_LIBS " -l${lib}")
endforeach()
foreach(entry ${hx_installed})
  list(GET entry 0 target)
  list(GET entry 1 HX_PC_NAME)
  list(GET entry 2 HX_PC_DESCRIPTION)
  if(NOT TARGET ${target})
    continue()
  endif()
  get_target_property(HX_PC_LIBRARY ${target} OUTPUT_NAME)
  if(NOT HX_PC_LIBRARY)
    set(HX_PC_LIBRARY ${target})
  endif()
  set(HX_PC_REQUIRES "")
  set(HX_PC_LIBS "-L\${libdir} -l${HX_PC_LIBRARY}")
  set(HX_PC_CFLAGS "")
  if(target STREQUAL "hx_platform")
    # The headers are C++20; a later -std on the consumer's own command line still wins.
    set(HX_PC_CFLAGS " -std=c++20")
  elseif(target STREQUAL "hx_loader")
    set(HX_PC_REQUIRES "halvex-platform = ${PROJECT_VERSION}")
    string(APPEND HX_PC_LIBS "${HX_PC_DL_LIBS}")
  elseif(target STREQUAL "hx_httplib")
    # Headers only: the flags and libraries are the platform's and cpp-httplib's.
    set(HX_PC_REQUIRES "halvex-platform = ${PROJECT_VERSION}, cpp-httplib")
    set(HX_PC_LIBS "")
  else()
    set(HX_PC_REQUIRES "halvex-platform = ${PROJECT_VERSION}")
  endif()
  configure_file(${CMAKE_CURRENT_LIST_DIR}/halvex.pc.in
    ${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/halvex-${HX_PC_NAME}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/halvex-${HX_PC_NAME}.pc
    DESTINATION ${HX_PKGCONFIG_DIR})
endforeach()
