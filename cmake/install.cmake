# What `cmake --install` puts in place: both programs (their install rules are beside
# their targets), the sample disk with the demo module (examples/CMakeLists.txt), and the
# two manual pages, whose examples name the sample disk where this install puts it. And
# the Debian package made from the same install: `cpack -G DEB` in the build directory.

set(INTRO_DISK_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/intro/disk)

# The pages name the disk as a Debian package installs it, /usr/share/intro/disk; the
# prefix is known only when the install runs (`cmake --install --prefix`, CPack's own),
# so the pages are written then.
install(CODE "
  set(intro_disk \"\${CMAKE_INSTALL_PREFIX}/${INTRO_DISK_INSTALL_DIR}\")
  if(IS_ABSOLUTE \"${INTRO_DISK_INSTALL_DIR}\")
    set(intro_disk \"${INTRO_DISK_INSTALL_DIR}\")
  endif()
  # One folder per prefix, so that installs to two prefixes at once do not meet.
  string(MAKE_C_IDENTIFIER \"\${intro_disk}\" pages)
  foreach(page intro.1 intro-module.1)
    file(READ \"${PROJECT_SOURCE_DIR}/docs/\${page}\" text)
    string(REPLACE \"/usr/share/intro/disk\" \"\${intro_disk}\" text \"\${text}\")
    file(WRITE \"${PROJECT_BINARY_DIR}/man/\${pages}/\${page}\" \"\${text}\")
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1\"
         TYPE FILE FILES \"${PROJECT_BINARY_DIR}/man/\${pages}/\${page}\")
  endforeach()
")

set(CPACK_PACKAGE_NAME intro)
set(CPACK_PACKAGE_VENDOR "the intro developers")
set(CPACK_PACKAGE_CONTACT "intro maintainers <intro@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "title screen of a Dutch disk magazine for DOS, on a modern terminal")
set(CPACK_PACKAGE_DESCRIPTION
    "Plays the animated title screen of the magazine's disk in the terminal, exact to the\n"
    "cell, the colour and the clock tick, then starts its main module; with intro-module\n"
    "to pack and inspect main modules, and a sample disk.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The libraries the programs link (the C++ run-time, libpng and zlib where the build has
# PNG screenshots) found by dpkg-shlibdeps, from dpkg-dev.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "console-setup-linux, asciinema")
set(CPACK_GENERATOR DEB)
include(CPack)
