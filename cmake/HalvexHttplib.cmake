# hx_find_cpp_httplib(OUT): the target that brings cpp-httplib, empty when there is none:
# upstream's CMake package (httplib::httplib), else its pkg-config file (Debian's
# libcpp-httplib-dev has only that). Looked for quietly, since only a program that uses
# Halvex::httplib needs it.
function(hx_find_cpp_httplib out)
  find_package(httplib CONFIG QUIET)
  if(TARGET httplib::httplib)
    set(${out} httplib::httplib PARENT_SCOPE)
    return()
  endif()
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND AND NOT TARGET PkgConfig::HX_CPP_HTTPLIB)
    pkg_check_modules(HX_CPP_HTTPLIB QUIET IMPORTED_TARGET GLOBAL cpp-httplib)
  endif()
  if(TARGET PkgConfig::HX_CPP_HTTPLIB)
    set(${out} PkgConfig::HX_CPP_HTTPLIB PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()
