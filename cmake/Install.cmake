# Installation: the program and its man page, the library with the headers a rule writer needs,
# a CMake package and a pkg-config file. Layout under the prefix:
#
#   bin/funcscan, bin/funcscan-list
#   share/man/man1/funcscan.1.gz            (funcscan.1 when gzip is missing)
#   share/man/man1/funcscan-list.1.gz
#   include/funcscan/funcscan.h             includes all of the headers below
#   include/funcscan/NeedsCxx17.h           the C++17 check that each header makes first
#   include/funcscan/Version.h              libraryVersion()
#   include/funcscan/tokenizer/             Tokenizer.h CharSource.h Error.h
#   include/funcscan/semi/                  SemiExp.h, and RunFinder.h (its storage, namespace detail)
#   include/funcscan/rules/                 IRule.h FunctionDefinition.h PrintFunction.h NewlineTally.h
#   lib/libfuncscan.a
#   lib/cmake/funcscan/                     find_package(funcscan CONFIG): target funcscan::funcscan
#   lib/pkgconfig/funcscan.pc
#
# include/funcscan is the include directory that consumers get, so the headers' root-relative
# includes ("semi/SemiExp.h") resolve there as they do in this tree. Headers of this tree that the
# listed ones include are installed beside them; driver/ and output/ are not installed.
#
# Components: Runtime (programs, man pages) and Development (everything else).

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(FUNCSCAN_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/funcscan)
set(FUNCSCAN_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/funcscan)

# The headers a rule writer needs, root-relative. The headers they include in turn (by quoted,
# root-relative names) are installed with them; see funcscanHeaderClosure below.
set(FUNCSCAN_PUBLIC_HEADERS
  funcscan.h
  tokenizer/CharSource.h
  tokenizer/Error.h
  tokenizer/Tokenizer.h
  semi/SemiExp.h
  rules/FunctionDefinition.h
  rules/IRule.h
  rules/NewlineTally.h
  rules/PrintFunction.h
  Version.h
)

# Sets `out` to `headers` and every header of this tree that they include, directly or not, so an
# installed header never names one that is missing. CMake configures again when one of them
# changes.
function(funcscanHeaderClosure out)
  set(pending ${ARGN})
  set(found "")
  while(pending)
    list(GET pending 0 header)
    list(REMOVE_AT pending 0)
    if(header IN_LIST found)
      continue()
    endif()
    list(APPEND found ${header})
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY
      CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${header})
    file(STRINGS ${PROJECT_SOURCE_DIR}/${header} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
      if(EXISTS ${PROJECT_SOURCE_DIR}/${included})
        list(APPEND pending ${included})
      endif()
    endforeach()
  endwhile()
  list(SORT found)
  set(${out} ${found} PARENT_SCOPE)
endfunction()
funcscanHeaderClosure(FUNCSCAN_INSTALLED_HEADERS ${FUNCSCAN_PUBLIC_HEADERS})

# The same name for the library in this tree as for an installed one.
add_library(funcscan::funcscan ALIAS funcscan_core)
set_target_properties(funcscan_core PROPERTIES EXPORT_NAME funcscan)
target_include_directories(funcscan_core PUBLIC
  $<INSTALL_INTERFACE:${FUNCSCAN_INSTALL_INCLUDEDIR}>)
# The headers use string_view and inline variables: consumers compile as C++17 at least.
target_compile_features(funcscan_core PUBLIC cxx_std_17)

install(TARGETS funcscan funcscan-list
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
install(TARGETS funcscan_core EXPORT funcscanTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
foreach(header IN LISTS FUNCSCAN_INSTALLED_HEADERS)
  get_filename_component(headerDir ${header} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/${header}
    DESTINATION ${FUNCSCAN_INSTALL_INCLUDEDIR}/${headerDir} COMPONENT Development)
endforeach()

# CMake package: targets, config and version (same major version is compatible).
install(EXPORT funcscanTargets
  NAMESPACE funcscan::
  FILE funcscan-targets.cmake
  DESTINATION ${FUNCSCAN_INSTALL_CMAKEDIR}
  COMPONENT Development)
configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/funcscan-config.cmake.in
  ${PROJECT_BINARY_DIR}/funcscan-config.cmake
  INSTALL_DESTINATION ${FUNCSCAN_INSTALL_CMAKEDIR})
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/funcscan-config-version.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/funcscan-config.cmake
  ${PROJECT_BINARY_DIR}/funcscan-config-version.cmake
  DESTINATION ${FUNCSCAN_INSTALL_CMAKEDIR}
  COMPONENT Development)

# pkg-config: the prefix is found from the .pc file's own place, so the file stays right for
# `cmake --install --prefix DIR` and inside the Debian package alike.
set(FUNCSCAN_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(FUNCSCAN_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH up /prefix/${FUNCSCAN_PC_DIR} /prefix)
  string(REGEX REPLACE "/$" "" up "${up}")
  set(FUNCSCAN_PC_PREFIX "\${pcfiledir}/${up}")
endif()
set(FUNCSCAN_PC_INCLUDEDIR ${FUNCSCAN_INSTALL_INCLUDEDIR})
if(NOT IS_ABSOLUTE "${FUNCSCAN_PC_INCLUDEDIR}")
  set(FUNCSCAN_PC_INCLUDEDIR "\${prefix}/${FUNCSCAN_PC_INCLUDEDIR}")
endif()
set(FUNCSCAN_PC_LIBDIR ${CMAKE_INSTALL_LIBDIR})
if(NOT IS_ABSOLUTE "${FUNCSCAN_PC_LIBDIR}")
  set(FUNCSCAN_PC_LIBDIR "\${prefix}/${FUNCSCAN_PC_LIBDIR}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/funcscan.pc.in ${PROJECT_BINARY_DIR}/funcscan.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/funcscan.pc
  DESTINATION ${FUNCSCAN_PC_DIR} COMPONENT Development)

# The man pages, compressed as man-db and Debian expect when gzip is at hand.
find_program(FUNCSCAN_GZIP gzip)
mark_as_advanced(FUNCSCAN_GZIP)
foreach(page funcscan.1 funcscan-list.1)
  set(manPage ${PROJECT_SOURCE_DIR}/doc/${page})
  if(FUNCSCAN_GZIP)
    set(manCopy ${PROJECT_BINARY_DIR}/doc/${page})
    add_custom_command(
      OUTPUT ${manCopy}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${manPage} ${manCopy}
      COMMAND ${FUNCSCAN_GZIP} -9 -n -f ${manCopy}
      DEPENDS ${manPage}
      COMMENT "Compressing the man page ${page}"
      VERBATIM)
    string(REGEX REPLACE "\\.1$" "_man" manTarget "${page}")
    add_custom_target(${manTarget} ALL DEPENDS ${manCopy}.gz)
    set(manPage ${manCopy}.gz)
  endif()
  install(FILES ${manPage}
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Runtime)
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
