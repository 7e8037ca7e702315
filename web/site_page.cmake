# The page's own index.html from web/page/index.html and the list of sites, besides the
# page's own, whose files ?article= may name. The same list goes into the
# Content-Security-Policy's connect-src and into the meta tag the script reads, so the
# browser itself refuses what the script would.
#
# Each entry is an origin alone: http:// or https://, a host name or IPv4 address and an
# optional port, nothing after it. Anything else (a path, a wildcard, a quote, a space or a
# semicolon, which would change the policy) stops the build with the reason.
#
# As a script (cmake -DORIGINS=... -DIN=... -DOUT=... -P site_page.cmake) it writes one
# page, which is how the tests make a page for their own loopback sites.

function(intro_site_origins origins out)
  set(normal "")
  foreach(origin IN LISTS origins)
    string(TOLOWER "${origin}" lower)
    if(NOT lower MATCHES "^(https?)://([a-z0-9]([a-z0-9.-]*[a-z0-9])?)(:([0-9]+))?$")
      message(FATAL_ERROR "INTRO_WEB_SITE_ORIGINS: \"${origin}\" is not an origin: write "
        "the scheme, the host and the port alone, as https://archive.example or "
        "http://127.0.0.1:8080")
    endif()
    set(scheme "${CMAKE_MATCH_1}")
    set(host "${CMAKE_MATCH_2}")
    set(port "${CMAKE_MATCH_5}")
    if(NOT port STREQUAL "" AND (port GREATER 65535 OR port LESS 1))
      message(FATAL_ERROR "INTRO_WEB_SITE_ORIGINS: \"${origin}\" has no valid port")
    endif()
    # A browser writes an origin without its scheme's own port.
    if((scheme STREQUAL "https" AND port STREQUAL "443") OR
       (scheme STREQUAL "http" AND port STREQUAL "80"))
      set(port "")
    endif()
    if(NOT port STREQUAL "")
      math(EXPR port "${port}")  # no leading zeros
      set(port ":${port}")
    endif()
    list(APPEND normal "${scheme}://${host}${port}")
  endforeach()
  list(REMOVE_DUPLICATES normal)
  set(${out} "${normal}" PARENT_SCOPE)
endfunction()

function(intro_site_page in out origins)
  intro_site_origins("${origins}" normal)
  list(JOIN normal " " INTRO_SITE_ORIGINS)
  set(INTRO_CONNECT_SOURCES "")
  if(INTRO_SITE_ORIGINS)
    set(INTRO_CONNECT_SOURCES " ${INTRO_SITE_ORIGINS}")
  endif()
  configure_file(${in} ${out} @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  intro_site_page("${IN}" "${OUT}" "${ORIGINS}")
endif()
