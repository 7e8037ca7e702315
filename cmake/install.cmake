# What `cmake --install` puts in place: the programs (their install rules are beside
# their targets), the sample disk with the demo module (examples/CMakeLists.txt), the
# manual pages, whose examples name the sample disk where this install puts it, the
# documentation (copyright, changelog, README, hand-over.md), bash completion for each
# program and, where INTRO_WEB_SITE_DIR names a built one, the web edition's site
# (install_site.cmake). And the Debian package made from the same install: `cpack -G DEB` in
# the build directory.

set(INTRO_DISK_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/intro/disk)
set(INTRO_DOC_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/doc/intro)
include(${CMAKE_CURRENT_LIST_DIR}/install_site.cmake)

# Manual pages and the changelog go compressed, as Debian's policy has them; without
# gzip they go as they are.
find_program(INTRO_GZIP gzip)
set(intro_gzip ${INTRO_GZIP})
if(NOT INTRO_GZIP)
  set(intro_gzip "")
  message(STATUS "gzip not found: manual pages and changelog are installed uncompressed")
endif()

# The pages name the disk, the documentation, the site and the completions as a Debian
# package installs them, /usr/share/intro/disk, /usr/share/doc/intro, /usr/share/intro/site and
# /usr/share/bash-completion; the prefix is known only when the
# install runs (`cmake --install --prefix`, CPack's own), so the pages are written then.
# A program's page and its completion are installed with it: intro_install_program_docs.
function(intro_install_program_docs program)
  install(CODE "
    set(intro_prefix \"\${CMAKE_INSTALL_PREFIX}\")
    set(intro_disk \"\${intro_prefix}/${INTRO_DISK_INSTALL_DIR}\")
    set(intro_doc \"\${intro_prefix}/${INTRO_DOC_INSTALL_DIR}\")
    set(intro_site \"\${intro_prefix}/${INTRO_SITE_INSTALL_DIR}\")
    if(IS_ABSOLUTE \"${INTRO_DISK_INSTALL_DIR}\")
      set(intro_disk \"${INTRO_DISK_INSTALL_DIR}\")
      set(intro_doc \"${INTRO_DOC_INSTALL_DIR}\")
      set(intro_site \"${INTRO_SITE_INSTALL_DIR}\")
    endif()
    # One folder per prefix, so that installs to two prefixes at once do not meet.
    string(MAKE_C_IDENTIFIER \"\${intro_disk}\" pages)
    set(out \"${PROJECT_BINARY_DIR}/man/\${pages}\")
    set(page ${program}.1)
    file(READ \"${PROJECT_SOURCE_DIR}/docs/\${page}\" text)
    string(REPLACE \"/usr/share/intro/disk\" \"\${intro_disk}\" text \"\${text}\")
    string(REPLACE \"/usr/share/doc/intro\" \"\${intro_doc}\" text \"\${text}\")
    string(REPLACE \"/usr/share/intro/site\" \"\${intro_site}\" text \"\${text}\")
    string(REPLACE \"/usr/share/bash-completion\" \"\${intro_prefix}/${CMAKE_INSTALL_DATADIR}/bash-completion\"
           text \"\${text}\")
    file(WRITE \"\${out}/\${page}\" \"\${text}\")
    set(installed \"\${out}/\${page}\")
    if(NOT \"${intro_gzip}\" STREQUAL \"\")
      execute_process(COMMAND \"${intro_gzip}\" -9nf \"\${out}/\${page}\"
                      COMMAND_ERROR_IS_FATAL ANY)
      set(installed \"\${out}/\${page}.gz\")
    endif()
    file(INSTALL DESTINATION \"\${intro_prefix}/${CMAKE_INSTALL_MANDIR}/man1\"
         TYPE FILE FILES \"\${installed}\")
  ")
  install(FILES ${PROJECT_SOURCE_DIR}/dist/bash-completion/${program}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
endfunction()
intro_install_program_docs(intro)
intro_install_program_docs(intro-module)

set(intro_changelog ${PROJECT_SOURCE_DIR}/dist/changelog)
if(INTRO_GZIP)
  set(intro_changelog ${PROJECT_BINARY_DIR}/dist/changelog.gz)
  add_custom_command(OUTPUT ${intro_changelog}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/dist
    COMMAND ${INTRO_GZIP} -9nc ${PROJECT_SOURCE_DIR}/dist/changelog > ${intro_changelog}
    DEPENDS ${PROJECT_SOURCE_DIR}/dist/changelog
    COMMENT "Compressing the changelog")
  add_custom_target(intro_changelog ALL DEPENDS ${intro_changelog})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/dist/copyright ${intro_changelog}
              ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/hand-over.md
        DESTINATION ${INTRO_DOC_INSTALL_DIR})

set(CPACK_PACKAGE_NAME intro)
set(CPACK_PACKAGE_VENDOR "the intro developers")
set(CPACK_PACKAGE_CONTACT "intro maintainers <intro@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "title screen of a Dutch disk magazine for DOS, on a modern terminal")
# One string: a list of several would join them with ';' in the control file.
set(CPACK_PACKAGE_DESCRIPTION "Plays the animated title screen of the magazine's disk \
in the\nterminal, exact to the cell, the colour and the clock tick, then starts\nits main \
module; with intro-module to pack and inspect main modules,\nintro-gallery to make a gallery of a whole collection, and a\nsample disk.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Not "games": nothing in it is a game to play.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The libraries the programs link (the C++ run-time, libpng and zlib where the build has
# PNG screenshots) found by dpkg-shlibdeps, from dpkg-dev.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "console-setup-linux, asciinema")
set(CPACK_GENERATOR DEB)

# Called once every optional part is declared. The libraries the intro loads only when a
# run needs them (libarchive, nettle, libtinfo: cmake/optional_parts.cmake) are invisible
# to dpkg-shlibdeps, so the package names them itself, as Recommends: without them the
# intro plays directories and images (a terminal told by its name) and says which package
# an archive or a digest needs, and apt installs recommended packages by default, so on a
# normal install they are there and take Debian's security updates.
function(intro_debian_package)
  get_property(loaded GLOBAL PROPERTY INTRO_LOADED_PACKAGES)
  list(JOIN loaded ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)
  include(CPack)
endfunction()
