# The web edition's site (the `web` preset's build-web/site), installed with the programs
# into ${datadir}/intro/site, where intro-gallery finds it from its own folder for the
# gallery's Play buttons. The web edition is its own Emscripten build, so the native
# build does not make it: INTRO_WEB_SITE_DIR names one that is built, and without it no
# site is installed.
#
# Included by install.cmake when configuring, it refuses a folder without a built site;
# run by the install itself (with intro_site_install set) it refuses again, since the
# site may have gone since, replaces what an earlier install left there and copies the
# site's files. The folder may also be named when the install runs, for a build
# configured without one:
#
#   cmake -DINTRO_WEB_SITE_DIR=build-web/site -DCMAKE_INSTALL_PREFIX=/usr/local \
#         -P build/cmake_install.cmake

function(intro_site_refusal dir out)
  set(why "")
  if(NOT EXISTS "${dir}/index.html" OR IS_DIRECTORY "${dir}/index.html")
    set(why "INTRO_WEB_SITE_DIR: ${dir} holds no built web edition (no index.html): build "
            "it with `cmake --preset web && cmake --build --preset web` and name its "
            "build-web/site, or leave INTRO_WEB_SITE_DIR empty to install none")
    string(CONCAT why ${why})
  endif()
  set(${out} "${why}" PARENT_SCOPE)
endfunction()

if(NOT intro_site_install)
  set(INTRO_WEB_SITE_DIR "" CACHE PATH
      "A built web edition (build-web/site) to install into ${CMAKE_INSTALL_DATADIR}/intro/site")
  set(INTRO_SITE_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/intro/site)
  set(site "${INTRO_WEB_SITE_DIR}")
  if(NOT site STREQUAL "")
    get_filename_component(site "${site}" ABSOLUTE BASE_DIR "${PROJECT_SOURCE_DIR}")
    intro_site_refusal("${site}" why)
    if(why)
      message(FATAL_ERROR "${why}")
    endif()
  else()
    message(STATUS "INTRO_WEB_SITE_DIR is empty: no web edition is installed for intro-gallery")
  endif()
  install(CODE "
    set(intro_site_install ON)
    set(intro_site_dest \"${INTRO_SITE_INSTALL_DIR}\")
    if(NOT DEFINED INTRO_WEB_SITE_DIR)
      set(INTRO_WEB_SITE_DIR \"${site}\")
    endif()
    include(\"${CMAKE_CURRENT_LIST_FILE}\")
  ")
  return()
endif()

if(INTRO_WEB_SITE_DIR STREQUAL "")
  return()
endif()
get_filename_component(site "${INTRO_WEB_SITE_DIR}" ABSOLUTE)
intro_site_refusal("${site}" why)
if(why)
  message(FATAL_ERROR "${why}")
endif()
set(dest "${intro_site_dest}")
if(NOT IS_ABSOLUTE "${dest}")
  set(dest "${CMAKE_INSTALL_PREFIX}/${dest}")
endif()
# The site's file names carry their content's hash, so an earlier install's files would
# stay beside these under names nothing refers to.
file(REMOVE_RECURSE "$ENV{DESTDIR}${dest}")
file(INSTALL DESTINATION "${dest}" TYPE DIRECTORY FILES "${site}/"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
     DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                           WORLD_READ WORLD_EXECUTE)
