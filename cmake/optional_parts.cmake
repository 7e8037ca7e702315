# The optional parts: pieces of a room that need a library beyond the C++ standard library
# and POSIX. A part is built from <with> where its option INTRO_WITH_<PART> is on (the
# default) and its library is found, else from <without>, a stand-in that refuses the part
# with the reason when it is asked for; the configure step says which. The `minimal`
# preset switches every part off; INTRO_REQUIRE_ALL_PARTS (the `ci` preset) makes a part
# that falls back to its stand-in a configure error, so CI never tests less without
# noticing. The Debian package that brings the library is named from
# dist/optional-packages, whose line also says what the part is. The parts the build has
# are written to optional-parts.json in the build directory for the tests, which skip
# what the build lacks.
#
#   intro_optional_part(<PART> <target> <with.cpp> <without.cpp> DEBIAN <package>
#                       FIND_PACKAGE <Name> LINK <imported target>
#                       | FIND_HEADER <header> FIND_LIBRARY <names>...
#                       [LOADED_WHEN_NEEDED])
#
# FIND_PACKAGE uses CMake's own find module; FIND_HEADER and FIND_LIBRARY look for the
# header and the library themselves.
#
# LOADED_WHEN_NEEDED builds the part against the library's headers but leaves the library
# out of the program's links: the part loads the shared library itself, by its SONAME,
# the first time it is asked for (host/shared_library.h), so that a run that never needs
# it never pays for loading it. The part is given the SONAME read from the library found
# (INTRO_<PART>_SONAME) and the Debian package that holds it (INTRO_<PART>_PACKAGE, "" off
# Debian), and the Debian package recommends that package (install.cmake), since
# dpkg-shlibdeps sees only what a program links.

option(INTRO_REQUIRE_ALL_PARTS "Fail at configure time when an optional part is missing" OFF)

set_property(GLOBAL PROPERTY INTRO_PARTS "")
set_property(GLOBAL PROPERTY INTRO_LOADED_PACKAGES "")

# What <package>'s line in dist/optional-packages says it brings; an unlisted package is a
# configure error, so the list and the build cannot drift.
function(intro_debian_package_brings package out)
  file(STRINGS ${PROJECT_SOURCE_DIR}/dist/optional-packages lines REGEX "^${package} ")
  if(NOT lines)
    message(FATAL_ERROR "${package} is not in dist/optional-packages")
  endif()
  string(REGEX REPLACE "^${package} +" "" brings "${lines}")
  set(${out} "${brings}" PARENT_SCOPE)
endfunction()

function(intro_optional_part part target with without)
  cmake_parse_arguments(PART "LOADED_WHEN_NEEDED" "DEBIAN;FIND_PACKAGE;LINK;FIND_HEADER"
                        "FIND_LIBRARY" ${ARGN})
  intro_debian_package_brings(${PART_DEBIAN} brings)
  option(INTRO_WITH_${part} "Build with ${brings} where found" ON)

  set(found OFF)
  set(reason "")
  if(NOT INTRO_WITH_${part})
    set(reason "switched off (INTRO_WITH_${part}=OFF)")
  elseif(PART_FIND_PACKAGE)
    find_package(${PART_FIND_PACKAGE} QUIET)
    set(found ${${PART_FIND_PACKAGE}_FOUND})
    set(link ${PART_LINK})
  else()
    find_path(INTRO_${part}_INCLUDE_DIR ${PART_FIND_HEADER})
    find_library(INTRO_${part}_LIBRARY NAMES ${PART_FIND_LIBRARY})
    if(INTRO_${part}_INCLUDE_DIR AND INTRO_${part}_LIBRARY)
      set(found ON)
      target_include_directories(${target} PRIVATE ${INTRO_${part}_INCLUDE_DIR})
      set(link ${INTRO_${part}_LIBRARY})
    endif()
  endif()
  if(INTRO_WITH_${part} AND NOT found)
    set(reason "not found (Debian: ${PART_DEBIAN})")
  endif()
  if(found AND PART_LOADED_WHEN_NEEDED)
    _intro_loaded_library(${part} ${target} ${link} found reason)
  endif()

  if(found)
    target_sources(${target} PRIVATE ${with})
    if(NOT PART_LOADED_WHEN_NEEDED)
      target_link_libraries(${target} PRIVATE ${link})
    endif()
  else()
    target_sources(${target} PRIVATE ${without})
    if(INTRO_REQUIRE_ALL_PARTS)
      message(FATAL_ERROR "INTRO_REQUIRE_ALL_PARTS: ${brings} ${reason}")
    endif()
    message(STATUS "Building without ${brings}: ${reason}")
  endif()

  set_property(GLOBAL APPEND PROPERTY INTRO_PARTS ${part})
  set_property(GLOBAL PROPERTY INTRO_PART_${part}_FOUND ${found})
  set_property(GLOBAL PROPERTY INTRO_PART_${part}_DEBIAN ${PART_DEBIAN})
  set_property(GLOBAL PROPERTY INTRO_PART_${part}_BRINGS "${brings}")
  set_property(GLOBAL PROPERTY INTRO_PART_${part}_REASON "${reason}")
endfunction()

# A part's library loaded when it is needed: its headers for <target>, its SONAME and
# Debian package as the part's definitions, the package (with the version its shlibs
# file asks for) kept for the Debian package to recommend. Not <found> where the library
# is no shared one.
function(_intro_loaded_library part target link found_var reason_var)
  set(library ${link})
  if(TARGET ${link})
    get_target_property(includes ${link} INTERFACE_INCLUDE_DIRECTORIES)
    target_include_directories(${target} PRIVATE ${includes})
    get_target_property(library ${link} IMPORTED_LOCATION)
  endif()
  set(soname "")
  if(CMAKE_OBJDUMP)
    execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${library} OUTPUT_VARIABLE dynamic ERROR_QUIET)
    if(dynamic MATCHES "SONAME +([^ \n]+)")
      set(soname ${CMAKE_MATCH_1})
    endif()
  endif()
  if(NOT soname)
    set(${found_var} OFF PARENT_SCOPE)
    set(${reason_var} "no shared library with a SONAME (${library}; objdump: ${CMAKE_OBJDUMP})"
        PARENT_SCOPE)
    return()
  endif()
  _intro_debian_owner(${library} package recommends)
  target_compile_definitions(${target} PRIVATE INTRO_${part}_SONAME="${soname}"
                                               INTRO_${part}_PACKAGE="${package}")
  if(recommends)
    set_property(GLOBAL APPEND PROPERTY INTRO_LOADED_PACKAGES "${recommends}")
  endif()
  message(STATUS "${part}: ${soname} loaded when needed (Debian: ${recommends})")
endfunction()

# The Debian package that holds <file> ("" where dpkg knows none), and the dependency on
# it as its shlibs file words it ("libarchive13 (>= 3.6.2)").
function(_intro_debian_owner file package_var dependency_var)
  set(${package_var} "" PARENT_SCOPE)
  set(${dependency_var} "" PARENT_SCOPE)
  find_program(INTRO_DPKG_QUERY dpkg-query)
  if(NOT INTRO_DPKG_QUERY)
    return()
  endif()
  # By its folder and name alone: with a merged /usr the path found (/usr/lib/...) may be
  # one dpkg knows under another (/lib/...).
  file(REAL_PATH ${file} real)
  get_filename_component(name ${real} NAME)
  get_filename_component(folder ${real} DIRECTORY)
  get_filename_component(folder ${folder} NAME)
  execute_process(COMMAND ${INTRO_DPKG_QUERY} -S "*/${folder}/${name}" OUTPUT_VARIABLE owner
                  ERROR_QUIET)
  if(NOT owner MATCHES "^([^:, ]+)")
    return()
  endif()
  set(package ${CMAKE_MATCH_1})
  set(dependency ${package})
  execute_process(COMMAND ${INTRO_DPKG_QUERY} --control-show ${package} shlibs
                  OUTPUT_VARIABLE shlibs ERROR_QUIET)
  # "libarchive 13 libarchive13 (>= 3.6.2)": the library, its version and the dependency;
  # a line for a udeb begins "udeb:".
  if(shlibs MATCHES "(^|\n)[^ :\n]+ [^ \n]+ (${package}( \\([^)\n]*\\))?)")
    set(dependency ${CMAKE_MATCH_2})
  endif()
  set(${package_var} ${package} PARENT_SCOPE)
  set(${dependency_var} "${dependency}" PARENT_SCOPE)
endfunction()

# Whether the build has <part>, for the targets that use it beyond its own sources.
function(intro_has_part part out)
  get_property(found GLOBAL PROPERTY INTRO_PART_${part}_FOUND)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# optional-parts.json: for each part whether the build has it, the Debian package that
# brings it and what it is, and why it is missing.
function(intro_write_part_table)
  get_property(parts GLOBAL PROPERTY INTRO_PARTS)
  set(entries)
  foreach(part ${parts})
    foreach(field FOUND DEBIAN BRINGS REASON)
      get_property(${field} GLOBAL PROPERTY INTRO_PART_${part}_${field})
    endforeach()
    if(FOUND)
      set(FOUND true)
    else()
      set(FOUND false)
    endif()
    string(REPLACE "\"" "\\\"" BRINGS "${BRINGS}")
    list(APPEND entries "  \"${part}\": {\"built\": ${FOUND}, \"package\": \"${DEBIAN}\", \
\"brings\": \"${BRINGS}\", \"reason\": \"${REASON}\"}")
  endforeach()
  list(JOIN entries ",\n" body)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/optional-parts.json CONTENT "{\n${body}\n}\n")
endfunction()
