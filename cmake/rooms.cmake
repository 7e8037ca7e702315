# The table of rooms, written once. A room is one folder and the rooms it may include;
# everything else is read from this table: the include roots each library sees, the
# compile check of every header on its own, the file the include rules and the code map
# are checked against (rooms.json in the build directory).
#
#   intro_add_room(<name> DIR <folder> [PURE] [DEPENDS <rooms>...]
#                  [SOURCES <files>...] [PROGRAM <target> <files>...])
#
# <name> is how its headers are reached ("<name>/header.h") and its library is
# intro_<name>, made of SOURCES (given relative to the folder). A PURE room includes
# nothing but the C++ standard library and its DEPENDS, so that any target, a browser
# among them, builds it as it is. DEPENDS lists every room its files include directly;
# the include root of a room holds that room's folder alone, so a library sees its own
# folder and those of the rooms it depends on, and an include of any other room does not
# compile. PROGRAM makes an executable of the room's program files, linked with the
# room's library where it has one, else with its DEPENDS.

set_property(GLOBAL PROPERTY INTRO_ROOMS "")

function(intro_add_room name)
  cmake_parse_arguments(ROOM "PURE" "DIR" "DEPENDS;SOURCES;PROGRAM" ${ARGN})
  if(NOT ROOM_DIR)
    message(FATAL_ERROR "room ${name}: DIR is missing")
  endif()
  set(folder ${PROJECT_SOURCE_DIR}/${ROOM_DIR})
  set(root ${PROJECT_BINARY_DIR}/include-roots/${name})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${folder} ${root}/${name} SYMBOLIC)

  set(dep_targets)
  foreach(dep ${ROOM_DEPENDS})
    get_property(known GLOBAL PROPERTY INTRO_ROOM_${dep}_LIBRARY)
    if(NOT known)
      message(FATAL_ERROR "room ${name} depends on ${dep}, which is no room with a library (yet)")
    endif()
    list(APPEND dep_targets ${known})
  endforeach()

  set(sources ${ROOM_SOURCES})
  list(TRANSFORM sources PREPEND ${folder}/)
  set(library "")
  set(usage intro_room_${name}_usage)
  add_library(${usage} INTERFACE)
  target_include_directories(${usage} INTERFACE ${root})
  target_link_libraries(${usage} INTERFACE ${dep_targets})
  if(sources)
    set(library intro_${name})
    add_library(${library} STATIC ${sources})
    target_link_libraries(${library} PUBLIC ${usage})
    intro_set_warnings(${library})
  endif()

  if(ROOM_PROGRAM)
    list(POP_FRONT ROOM_PROGRAM program)
    list(TRANSFORM ROOM_PROGRAM PREPEND ${folder}/)
    add_executable(${program} ${ROOM_PROGRAM})
    if(library)
      target_link_libraries(${program} PRIVATE ${library})
    else()
      target_link_libraries(${program} PRIVATE ${usage})
    endif()
    intro_set_warnings(${program})
  endif()

  _intro_check_headers(${name} ${folder} ${usage})

  set_property(GLOBAL APPEND PROPERTY INTRO_ROOMS ${name})
  set_property(GLOBAL PROPERTY INTRO_ROOM_${name}_DIR ${ROOM_DIR})
  set_property(GLOBAL PROPERTY INTRO_ROOM_${name}_DEPENDS "${ROOM_DEPENDS}")
  set_property(GLOBAL PROPERTY INTRO_ROOM_${name}_PURE ${ROOM_PURE})
  if(library)
    set_property(GLOBAL PROPERTY INTRO_ROOM_${name}_LIBRARY ${library})
  endif()
endfunction()

# Every header compiles on its own, seeing only its room's include roots: a header that
# reaches a room its room does not depend on, or leans on an include made before it,
# breaks the build even when no source of the room happens to include it. A header makes
# next to no code, so the checks are built unoptimised and without debug information.
function(_intro_check_headers name folder usage)
  file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${folder} ${folder}/*.h)
  if(NOT headers)
    return()
  endif()
  set(check_dir ${PROJECT_BINARY_DIR}/header-checks/${name})
  set(checks)
  foreach(header ${headers})
    string(REPLACE ".h" ".cpp" check ${header})
    set(check ${check_dir}/${check})
    set(line "#include \"${name}/${header}\"  // compiles on its own\n")
    if(EXISTS ${check})
      file(READ ${check} old)
    else()
      set(old "")
    endif()
    if(NOT old STREQUAL line)
      file(WRITE ${check} ${line})
    endif()
    list(APPEND checks ${check})
  endforeach()
  add_library(intro_${name}_headers OBJECT ${checks})
  target_link_libraries(intro_${name}_headers PRIVATE ${usage})
  target_compile_options(intro_${name}_headers PRIVATE -O0 -g0)
  intro_set_warnings(intro_${name}_headers)
endfunction()

# The table as the build sees it, for the include rules and the code map's check.
function(intro_write_room_table)
  get_property(rooms GLOBAL PROPERTY INTRO_ROOMS)
  set(entries)
  foreach(room ${rooms})
    get_property(dir GLOBAL PROPERTY INTRO_ROOM_${room}_DIR)
    get_property(depends GLOBAL PROPERTY INTRO_ROOM_${room}_DEPENDS)
    get_property(pure GLOBAL PROPERTY INTRO_ROOM_${room}_PURE)
    set(quoted)
    foreach(dep ${depends})
      list(APPEND quoted "\"${dep}\"")
    endforeach()
    list(JOIN quoted ", " quoted)
    if(pure)
      set(pure true)
    else()
      set(pure false)
    endif()
    list(APPEND entries
         "  \"${room}\": {\"dir\": \"${dir}\", \"pure\": ${pure}, \"depends\": [${quoted}]}")
  endforeach()
  list(JOIN entries ",\n" body)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/rooms.json CONTENT "{\n${body}\n}\n")
endfunction()
