# CPack: `cpack -G DEB` in a build directory makes funcscan_VERSION_ARCH.deb, one package with the
# program, its man page, the library, its headers, the CMake package and the pkg-config file, all
# under /usr. Only the Runtime and Development components of Install.cmake go in.

set(CPACK_PACKAGE_NAME funcscan)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "funcscan maintainers")
set(CPACK_PACKAGE_CONTACT
  "funcscan maintainers <maintainers@users.noreply.c-seed-8335e211.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "list the function definitions in C and C++ source files")
set(CPACK_PACKAGE_DESCRIPTION
  "funcscan scans C and C++ source files and reports every function definition\n\
it finds, with its line number; funcscan-list writes them as records for\n\
editors and scripts (text lines, JSON Lines, a tags file). The scan is\n\
lexical and heuristic: no preprocessing, no grammar. The scanner is also a static C++17 library\n\
(libfuncscan.a, headers under /usr/include/funcscan, CMake package funcscan,\n\
pkg-config module funcscan) to which users add their own rules and actions.")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Runtime Development)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The program's run-time dependencies (libc6, libstdc++6, ...) from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/\\\\.cache/")

include(CPack)
