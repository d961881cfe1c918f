# `make install` and `make package`: the two programs, the desktop entry, the AppStream metadata,
# the hicolor icons, the man pages, the shell completion, and the README and licence under
# share/doc.
include(GNUInstallDirs)

# The application's id: the names of the desktop entry, the metadata and the icons.
set(ULM_APP_ID io.github.ulmclock.UlmClock)
set(ULM_DESKTOP_ENTRY ${CMAKE_SOURCE_DIR}/data/${ULM_APP_ID}.desktop)

# Installing builds only what it installs, not the tests (which `all` would build first).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

# Each file belongs to the package that carries it: `clock` (the program `ulmclock` and what a
# desktop shows of it) and `cli` (`ulmclock-cli`, its page and its shell completion). `make
# install` installs both, and the licence text, which the packages leave to the copyright file.
if(ULM_WINDOW)
  install(TARGETS ulmclock RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT clock)
  install(FILES ${ULM_DESKTOP_ENTRY} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
    COMPONENT clock)
  install(FILES data/${ULM_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
    COMPONENT clock)
  foreach(size 16 22 24 32 48 64 128 256)
    install(FILES data/icons/${size}x${size}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
      RENAME ${ULM_APP_ID}.png COMPONENT clock)
  endforeach()
endif()
install(TARGETS ulmclock-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)

# Shell completion, where each shell looks for it under the prefix: bash-completion in
# share/bash-completion/completions, fish in share/fish/vendor_completions.d, and zsh, as Debian
# sets its fpath, in share/zsh/vendor-completions for the system's packages (prefix /usr) and in
# share/zsh/site-functions for the local ones (/usr/local). The prefix is known only when
# installing (`cmake --install --prefix`, the package), so the zsh folder is chosen then.
install(FILES data/completion/ulmclock-cli.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ulmclock-cli COMPONENT cli)
install(FILES data/completion/ulmclock-cli.fish
  DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d COMPONENT cli)
install(CODE [[
  if(CMAKE_INSTALL_PREFIX MATCHES "(^|/)usr/?$")
    set(ULM_ZSH_COMPLETION_FOLDER vendor-completions)
  else()
    set(ULM_ZSH_COMPLETION_FOLDER site-functions)
  endif()
]] COMPONENT cli)
install(FILES data/completion/_ulmclock-cli
  DESTINATION "${CMAKE_INSTALL_DATADIR}/zsh/\${ULM_ZSH_COMPLETION_FOLDER}" COMPONENT cli)

# Every page in docs/man, compressed as Debian wants man pages; the changelog of the packages too.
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
  if(page MATCHES "^ulmclock-cli")
    install(FILES ${output} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli)
  else()
    install(FILES ${output} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT clock)
  endif()
endforeach()
set(ULM_DEBIAN_CHANGELOG ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz)
add_custom_command(OUTPUT ${ULM_DEBIAN_CHANGELOG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/debian
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/data/debian/changelog > ${ULM_DEBIAN_CHANGELOG}
  DEPENDS ${CMAKE_SOURCE_DIR}/data/debian/changelog VERBATIM)
add_custom_target(ulm_man_pages ALL DEPENDS ${ULM_MAN_OUTPUTS} ${ULM_DEBIAN_CHANGELOG})

install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT clock)
# The README's pictures, beside it as its links expect.
file(GLOB ULM_README_PICTURES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.png)
install(FILES ${ULM_README_PICTURES} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs COMPONENT clock)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT license)

# What only the packages carry, each in its own share/doc folder: the machine-readable copyright
# file (which names the licence texts) and the Debian changelog; and lintian's overrides, each
# with its reason. A full install (`make install`)
# leaves them out; CPack installs each component by name and so takes them.
foreach(component clock cli)
  if(component STREQUAL clock)
    set(package ulmclock)
  else()
    set(package ulmclock-cli)
  endif()
  install(FILES data/debian/copyright ${ULM_DEBIAN_CHANGELOG}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component} EXCLUDE_FROM_ALL)
  install(FILES data/debian/lintian-overrides/${package}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

# The Debian packages: `make package` (tools/build_package.sh, a hardened tree of its own). The
# version is the changelog's, whose upstream part must be the project's.
file(STRINGS data/debian/changelog ULM_CHANGELOG_HEAD LIMIT_COUNT 1)
if(NOT ULM_CHANGELOG_HEAD MATCHES "^ulmclock \\(([^)-]+)-([^)]+)\\)")
  message(FATAL_ERROR "data/debian/changelog: no version in '${ULM_CHANGELOG_HEAD}'")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "data/debian/changelog is at ${CMAKE_MATCH_1}, the project at ${PROJECT_VERSION}")
endif()
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CMAKE_MATCH_2})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ulmclock)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL clock cli)
set(CPACK_DEBIAN_CLOCK_PACKAGE_NAME ulmclock)
set(CPACK_DEBIAN_CLI_PACKAGE_NAME ulmclock-cli)
set(CPACK_DEBIAN_PACKAGE_SOURCE ulmclock)
string(CONCAT CPACK_DEBIAN_CLOCK_DESCRIPTION
  "astronomical clock of Ulm town hall, with its eclipses\n"
  "A simulation of the astronomical clock on the town hall of Ulm: its 24-hour\n"
  "dial with the solar, lunar and draconic hands. Enter an epoch; the program\n"
  "draws the dial, reports solar and lunar eclipses, and animates the clock in\n"
  "half-hour steps, stopping at every eclipse. French interface on an emulated\n"
  "PC graphics screen.")
string(CONCAT CPACK_DEBIAN_CLI_DESCRIPTION
  "astronomical clock of Ulm town hall, command-line tool\n"
  "ulmclock-cli runs the clock of the town hall of Ulm without a window: it\n"
  "lists the eclipse stops of the clock's animation as text, CSV or JSON,\n"
  "writes the clock's pages as PNG pictures, and compares the clock's eclipses\n"
  "with the real ones of the years -1999 to 3000. It needs no display.")
set(CPACK_DEBIAN_CLOCK_PACKAGE_RECOMMENDS ulmclock-cli)
set(ULM_PACKAGE_MAINTAINER "ulmclock maintainers <maintainers@ulmclock.org>"
  CACHE STRING "Maintainer field of the Debian packages")
set(CPACK_PACKAGE_CONTACT ${ULM_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The same address as the AppStream metadata's homepage.
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/ulmclock/ulmclock)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)

# The icons are cut from a picture of the dial by tools/make_icons.sh, which uses this tool.
add_executable(ulm_make_icons tools/make_icons.cpp)
target_link_libraries(ulm_make_icons PRIVATE PNG::PNG)
