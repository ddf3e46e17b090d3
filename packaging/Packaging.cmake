# Installing and packaging: two Debian packages from one build (`cpack -G DEB` in a build
# directory), each an install component:
#   quernet      (component gui): the window, its desktop entry, AppStream metadata, icons and
#                quernet(1); only where the build has the window (QUERNET_GUI);
#   quernet-cli  (component cli): the command line and quernet-cli(1), installed from cli/; no Qt.
# What a desktop or a package manager shows about the programs comes from the version record.
include(${CMAKE_CURRENT_LIST_DIR}/VersionRecord.cmake)

set(QUERNET_PACKAGING_DIR "${PROJECT_BINARY_DIR}/packaging")
set(QUERNET_ICON_SIZES 16 32 64 128)
# The project's own address, the one its repository commits under.
set(QUERNET_MAINTAINER_EMAIL "maintainers@users.noreply.c-seed-9b72af1d.example")
set(QUERNET_MAINTAINER "${QUERNET_CompanyName} <${QUERNET_MAINTAINER_EMAIL}>")
set(QUERNET_APPSTREAM_ID "local.quernet.quernet")
set(QUERNET_SCREENSHOT_URL "https://quernet.local/docs/window-with-units.png")

# Version record texts for XML, and the summary without the sentence's full stop.
string(REGEX REPLACE "\\.$" "" QUERNET_Summary "${QUERNET_FileDescription}")
foreach(_name IN ITEMS ProductName Summary FileDescription Comments CompanyName)
  string(REPLACE "&" "&amp;" _text "${QUERNET_${_name}}")
  string(REPLACE "<" "&lt;" _text "${_text}")
  string(REPLACE ">" "&gt;" QUERNET_XML_${_name} "${_text}")
endforeach()

configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${QUERNET_PACKAGING_DIR}/copyright @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${QUERNET_PACKAGING_DIR}/changelog @ONLY)
set(_compressed changelog)
if(QUERNET_GUI)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/quernet.desktop.in
                 ${QUERNET_PACKAGING_DIR}/quernet.desktop @ONLY)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/quernet.metainfo.xml.in
                 ${QUERNET_PACKAGING_DIR}/${QUERNET_APPSTREAM_ID}.metainfo.xml @ONLY)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/quernet.1.in ${QUERNET_PACKAGING_DIR}/quernet.1 @ONLY)
  list(APPEND _compressed quernet.1)
endif()

# Debian keeps manual pages and changelogs compressed, without a time stamp in the gzip header.
set(_compressed_files)
foreach(_file IN LISTS _compressed)
  add_custom_command(
    OUTPUT ${QUERNET_PACKAGING_DIR}/${_file}.gz
    COMMAND gzip -9n -c ${QUERNET_PACKAGING_DIR}/${_file} > ${QUERNET_PACKAGING_DIR}/${_file}.gz
    DEPENDS ${QUERNET_PACKAGING_DIR}/${_file}
    COMMENT "Compressing ${_file}")
  list(APPEND _compressed_files ${QUERNET_PACKAGING_DIR}/${_file}.gz)
endforeach()
add_custom_target(quernet_compressed_docs ALL DEPENDS ${_compressed_files})

# Each package's copyright and changelog, in its own documentation folder.
set(_packages quernet-cli)
if(QUERNET_GUI)
  list(PREPEND _packages quernet)
endif()
foreach(_package IN LISTS _packages)
  set(_component cli)
  if(_package STREQUAL "quernet")
    set(_component gui)
  endif()
  install(FILES ${QUERNET_PACKAGING_DIR}/copyright ${QUERNET_PACKAGING_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${_package} COMPONENT ${_component})
endforeach()

if(QUERNET_GUI)
  # The icon theme's PNG files, rendered from the program's own icon.
  add_executable(quernet_icon_png ${CMAKE_CURRENT_LIST_DIR}/IconPng.cpp)
  target_link_libraries(quernet_icon_png PRIVATE quernet_ui quernet_exit_codes Qt6::Gui)
  set(_icons)
  foreach(_size IN LISTS QUERNET_ICON_SIZES)
    list(APPEND _icons ${QUERNET_PACKAGING_DIR}/icons/${_size}x${_size}/apps/quernet.png)
  endforeach()
  add_custom_command(
    OUTPUT ${_icons}
    COMMAND quernet_icon_png ${QUERNET_PACKAGING_DIR}/icons ${QUERNET_ICON_SIZES}
    DEPENDS quernet_icon_png
    COMMENT "Rendering the program icon for the desktop")
  add_custom_target(quernet_icons ALL DEPENDS ${_icons})

  # The program itself installs from app/.
  install(FILES ${QUERNET_PACKAGING_DIR}/quernet.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT gui)
  install(DIRECTORY ${QUERNET_PACKAGING_DIR}/icons/
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor COMPONENT gui)
  install(FILES ${QUERNET_PACKAGING_DIR}/${QUERNET_APPSTREAM_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT gui)
  install(FILES ${QUERNET_PACKAGING_DIR}/quernet.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT gui)
endif()

# The packages. The simulators and test tools install nothing, so they are in neither.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli)
if(QUERNET_GUI)
  list(PREPEND CPACK_COMPONENTS_ALL gui)
endif()
set(CPACK_PACKAGE_NAME quernet)
set(CPACK_PACKAGE_VERSION ${QUERNET_VERSION})
set(CPACK_PACKAGE_VENDOR "${QUERNET_CompanyName}")
set(CPACK_PACKAGE_CONTACT "${QUERNET_MAINTAINER}")
# Each package's description starts with a synopsis of its own, so none is put in front of both.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUERNET_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Both are built from the one source, quernet.
set(CPACK_DEBIAN_PACKAGE_SOURCE quernet)
# One sentence a line keeps the lines short enough for a terminal.
string(REPLACE ". " ".\n" _comments "${QUERNET_Comments}")

set(CPACK_DEBIAN_GUI_PACKAGE_NAME quernet)
set(CPACK_DEBIAN_GUI_DESCRIPTION "${QUERNET_Summary}\n${QUERNET_ProductName}.\n${_comments}")

# The command line for hosts without a desktop (a jump host in a control cabinet): whatever joins
# it installs with COMPONENT cli. The Ansible collection quernet.units goes where Debian's
# ansible-core looks without being told; tests/packaging/deb-installs-and-starts names its files.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/ansible/ansible_collections/quernet/units/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/ansible/collections/ansible_collections/quernet/units
        COMPONENT cli PATTERN __pycache__ EXCLUDE PATTERN *.pyc EXCLUDE)
set(CPACK_DEBIAN_CLI_PACKAGE_NAME quernet-cli)
set(CPACK_DEBIAN_CLI_DESCRIPTION "${QUERNET_Summary} from the command line
quernet-cli finds the units on the local Ethernet and re-addresses them,
one by one or from a plan, verifying every change.
It says what on the computer hides a unit, and needs no desktop.")
include(CPack)

# The packages as Debian checks them (lintian, appstreamcli), installed and started; each test
# makes every package of this build (tests/packaging).
if(BUILD_TESTING)
  add_test(NAME deb_passes_lintian
           COMMAND ${PROJECT_SOURCE_DIR}/tests/packaging/deb-passes-lintian ${PROJECT_BINARY_DIR}
                   ${_packages})
  add_test(NAME deb_installs_and_starts
           COMMAND ${PROJECT_SOURCE_DIR}/tests/packaging/deb-installs-and-starts
                   ${PROJECT_BINARY_DIR} ${QUERNET_VERSION} ${_packages})
  set_tests_properties(deb_passes_lintian deb_installs_and_starts PROPERTIES
                       SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS package)
endif()
if(BUILD_TESTING AND QUERNET_GUI)
  find_program(QUERNET_DESKTOP_FILE_VALIDATE desktop-file-validate)
  add_test(NAME desktop_entry_validates
           COMMAND ${QUERNET_DESKTOP_FILE_VALIDATE} ${QUERNET_PACKAGING_DIR}/quernet.desktop)
  find_program(QUERNET_APPSTREAMCLI appstreamcli)
  add_test(NAME appstream_metadata_validates
           COMMAND ${QUERNET_APPSTREAMCLI} validate --no-net --explain
                   ${QUERNET_PACKAGING_DIR}/${QUERNET_APPSTREAM_ID}.metainfo.xml)
  set_tests_properties(desktop_entry_validates appstream_metadata_validates
                       PROPERTIES LABELS package TIMEOUT 30)
  if(NOT QUERNET_APPSTREAMCLI)
    set_tests_properties(appstream_metadata_validates PROPERTIES DISABLED TRUE)
  endif()
  if(NOT QUERNET_DESKTOP_FILE_VALIDATE)
    set_tests_properties(desktop_entry_validates PROPERTIES DISABLED TRUE)
  endif()
endif()
