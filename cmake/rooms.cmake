# A room is one folder under src/ built as one library. Its headers are reached as
# "room/header.h" through an include root that holds that folder alone, so a library
# sees the rooms it links and no others: an include of a room it does not depend on
# fails to compile instead of quietly tying the two together.
function(intro_add_room target folder)
  cmake_parse_arguments(ROOM "" "" "SOURCES;DEPENDS" ${ARGN})
  set(root ${PROJECT_BINARY_DIR}/include-roots/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  add_library(${target} STATIC ${ROOM_SOURCES})
  target_include_directories(${target} PUBLIC ${root})
  target_link_libraries(${target} PUBLIC ${ROOM_DEPENDS})
  intro_set_warnings(${target})
endfunction()
