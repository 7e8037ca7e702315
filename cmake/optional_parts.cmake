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
#                       [STATIC_PREFERRED <pkg-config module>])
#
# FIND_PACKAGE uses CMake's own find module; FIND_HEADER and FIND_LIBRARY look for the
# header and the library themselves. STATIC_PREFERRED links the static library of the
# pkg-config module, with the static libraries it needs, where all of them are there, and
# the shared one otherwise.

option(INTRO_REQUIRE_ALL_PARTS "Fail at configure time when an optional part is missing" OFF)

set_property(GLOBAL PROPERTY INTRO_PARTS "")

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
  cmake_parse_arguments(PART "" "DEBIAN;FIND_PACKAGE;LINK;FIND_HEADER;STATIC_PREFERRED" "FIND_LIBRARY"
                        ${ARGN})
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

  if(found)
    if(PART_STATIC_PREFERRED)
      _intro_static_libraries(${part} ${PART_STATIC_PREFERRED} static)
      if(static)
        if(TARGET ${link})
          get_target_property(includes ${link} INTERFACE_INCLUDE_DIRECTORIES)
          target_include_directories(${target} PRIVATE ${includes})
        endif()
        set(link ${static})
        target_link_options(${target} INTERFACE "LINKER:--as-needed")
      endif()
    endif()
    target_sources(${target} PRIVATE ${with})
    target_link_libraries(${target} PRIVATE ${link})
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

# The static library of a pkg-config module and every static library it needs, or nothing
# where one of them is missing.
function(_intro_static_libraries part module out)
  set(${out} "" PARENT_SCOPE)
  find_package(PkgConfig QUIET)
  find_library(INTRO_${part}_STATIC NAMES ${module}.a)
  if(NOT PkgConfig_FOUND OR NOT INTRO_${part}_STATIC)
    return()
  endif()
  pkg_check_modules(INTRO_${part}_PC QUIET ${module})
  set(libraries ${INTRO_${part}_STATIC})
  set(needs ${INTRO_${part}_PC_STATIC_LIBRARIES})
  string(REGEX REPLACE "^lib" "" own ${module})
  list(REMOVE_ITEM needs ${own})
  foreach(needed ${needs})
    find_library(INTRO_${part}_NEEDS_${needed} ${needed})
    if(NOT INTRO_${part}_NEEDS_${needed})
      message(STATUS "lib${needed} not found: ${module} is linked as a shared library")
      return()
    endif()
  endforeach()
  set(${out} ${libraries} ${needs} PARENT_SCOPE)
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
