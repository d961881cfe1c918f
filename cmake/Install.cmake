# `make install` and `make package`: the two programs, the desktop entry, the AppStream metadata,
# the hicolor icons, the man pages, and the README and licence under share/doc.
include(GNUInstallDirs)

# The application's id: the names of the desktop entry, the metadata and the icons.
set(ULM_APP_ID io.github.ulmclock.UlmClock)
set(ULM_DESKTOP_ENTRY ${CMAKE_SOURCE_DIR}/data/${ULM_APP_ID}.desktop)

# Installing builds only what it installs, not the tests (which `all` would build first).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

if(ULM_WINDOW)
  install(TARGETS ulmclock ulmclock-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${ULM_DESKTOP_ENTRY} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES data/${ULM_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  foreach(size 16 22 24 32 48 64 128 256)
    install(FILES data/icons/${size}x${size}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
      RENAME ${ULM_APP_ID}.png)
  endforeach()
else()
  # Without the window layer there is no clock program to install nor to show in a menu.
  install(TARGETS ulmclock-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# Every page in docs/man, compressed as Debian wants man pages.
file(GLOB ULM_MAN_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/*.1)
if(NOT ULM_WINDOW)
  list(REMOVE_ITEM ULM_MAN_PAGES ${CMAKE_SOURCE_DIR}/docs/man/ulmclock.1)
endif()
set(ULM_MAN_OUTPUTS "")
foreach(source IN LISTS ULM_MAN_PAGES)
  get_filename_component(page ${source} NAME)
  set(output ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9nc ${source} > ${output}
    DEPENDS ${source} VERBATIM)
  list(APPEND ULM_MAN_OUTPUTS ${output})
endforeach()
add_custom_target(ulm_man_pages ALL DEPENDS ${ULM_MAN_OUTPUTS})
install(FILES ${ULM_MAN_OUTPUTS} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README's pictures, beside it as its links expect.
file(GLOB ULM_README_PICTURES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.png)
install(FILES ${ULM_README_PICTURES} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

# The Debian package: `make package`. dpkg-shlibdeps derives the library dependencies from the
# two programs, so the package installs with apt-get on a fresh system.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ulmclock)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "astronomical clock of Ulm town hall, with its eclipses")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "A simulation of the astronomical clock on the town hall of Ulm: its 24-hour\n"
  "dial with the solar, lunar and draconic hands. Enter an epoch; the program\n"
  "draws the dial, reports solar and lunar eclipses, and animates the clock in\n"
  "half-hour steps, stopping at every eclipse. French interface on an emulated\n"
  "PC graphics screen.\n"
  "\n"
  "The command-line tool ulmclock-cli lists the clock's eclipses and writes its\n"
  "pictures as PNG files.")
set(ULM_PACKAGE_MAINTAINER "ulmclock developers <ulmclock@example.org>"
  CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT ${ULM_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)

# The icons are cut from a picture of the dial by tools/make_icons.sh, which uses this tool.
add_executable(ulm_make_icons tools/make_icons.cpp)
target_link_libraries(ulm_make_icons PRIVATE PNG::PNG)
