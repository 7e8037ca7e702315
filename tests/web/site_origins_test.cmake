# The sites a build lists for ?article=: each case is written into a page by
# web/site_page.cmake as the build does it, and the page's policy and list are read back;
# anything but an origin alone stops the build with the reason, and never reaches the
# policy. Run as cmake -DSOURCE=<source dir> -DWORK=<scratch dir> -P site_origins_test.cmake
set(page ${SOURCE}/web/page/index.html)
set(failures 0)

function(check origins expected)
  set(out ${WORK}/site-origins-test.html)
  file(REMOVE ${out})
  execute_process(COMMAND ${CMAKE_COMMAND} "-DORIGINS=${origins}" -DIN=${page} -DOUT=${out}
                          -P ${SOURCE}/web/site_page.cmake
                  RESULT_VARIABLE status ERROR_VARIABLE error OUTPUT_QUIET)
  if(expected STREQUAL "REFUSED")
    if(status EQUAL 0 OR EXISTS ${out} OR NOT error MATCHES "INTRO_WEB_SITE_ORIGINS: ")
      message(SEND_ERROR "\"${origins}\" was not refused: ${error}")
    endif()
    return()
  endif()
  if(NOT EXISTS ${out})
    message(SEND_ERROR "\"${origins}\" made no page: ${error}")
    return()
  endif()
  file(READ ${out} text)
  set(connect "connect-src 'self'")
  if(NOT expected STREQUAL "")
    string(APPEND connect " ${expected}")
  endif()
  string(FIND "${text}" "${connect}; " at)
  string(FIND "${text}" "<meta name=\"intro-site-origins\" content=\"${expected}\">" listed)
  if(NOT status EQUAL 0 OR at LESS 0 OR listed LESS 0)
    message(SEND_ERROR "\"${origins}\" did not give \"${expected}\": ${error}")
  endif()
endfunction()

check("" "")
check("https://archive.example" "https://archive.example")
check("HTTPS://Archive.Example:443;http://10.0.0.1:08080;https://archive.example"
      "https://archive.example http://10.0.0.1:8080")
check("http://127.0.0.1:80" "http://127.0.0.1")
foreach(bad "https://archive.example/files" "*" "https://*.archive.example"
            "https://archive.example 'unsafe-inline'" "script-src *" "ftp://archive.example"
            "https://archive.example:99999" "javascript:alert(1)" "https://archive.example\""
            "'self'" "https://-archive.example")
  check("${bad}" REFUSED)
endforeach()
