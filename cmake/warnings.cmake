# One place for the warning set, so every target is held to the same standard.
option(INTRO_WERROR "Treat warnings as errors" OFF)

function(intro_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                           -Wno-sign-conversion)
  if(INTRO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
