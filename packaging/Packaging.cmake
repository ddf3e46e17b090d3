# Installing and packaging: the program, its desktop entry and icons, and a Debian package
# (`cpack -G DEB` in a build directory). What a desktop or a package manager shows about the
# program comes from its version record.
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

configure_file(${CMAKE_CURRENT_LIST_DIR}/quernet.desktop.in
               ${QUERNET_PACKAGING_DIR}/quernet.desktop @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${QUERNET_PACKAGING_DIR}/copyright @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/quernet.metainfo.xml.in
               ${QUERNET_PACKAGING_DIR}/${QUERNET_APPSTREAM_ID}.metainfo.xml @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/quernet.1.in ${QUERNET_PACKAGING_DIR}/quernet.1 @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${QUERNET_PACKAGING_DIR}/changelog @ONLY)

# Debian keeps manual pages and changelogs compressed, without a time stamp in the gzip header.
set(_compressed)
foreach(_file IN ITEMS quernet.1 changelog)
  add_custom_command(
    OUTPUT ${QUERNET_PACKAGING_DIR}/${_file}.gz
    COMMAND gzip -9n -c ${QUERNET_PACKAGING_DIR}/${_file} > ${QUERNET_PACKAGING_DIR}/${_file}.gz
    DEPENDS ${QUERNET_PACKAGING_DIR}/${_file}
    COMMENT "Compressing ${_file}")
  list(APPEND _compressed ${QUERNET_PACKAGING_DIR}/${_file}.gz)
endforeach()
add_custom_target(quernet_compressed_docs ALL DEPENDS ${_compressed})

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
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${QUERNET_PACKAGING_DIR}/icons/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${QUERNET_PACKAGING_DIR}/copyright ${QUERNET_PACKAGING_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quernet)
install(FILES ${QUERNET_PACKAGING_DIR}/${QUERNET_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${QUERNET_PACKAGING_DIR}/quernet.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# One Debian package; the simulators and test tools install nothing, so it holds the program only.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quernet)
set(CPACK_PACKAGE_VERSION ${QUERNET_VERSION})
set(CPACK_PACKAGE_VENDOR "${QUERNET_CompanyName}")
set(CPACK_PACKAGE_CONTACT "${QUERNET_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${QUERNET_Summary}")
# One sentence a line keeps the lines short enough for a terminal.
string(REPLACE ". " ".\n" _comments "${QUERNET_Comments}")
set(CPACK_PACKAGE_DESCRIPTION "${QUERNET_ProductName}.\n${_comments}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME quernet)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUERNET_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)

if(BUILD_TESTING)
  find_program(QUERNET_DESKTOP_FILE_VALIDATE desktop-file-validate)
  add_test(NAME desktop_entry_validates
           COMMAND ${QUERNET_DESKTOP_FILE_VALIDATE} ${QUERNET_PACKAGING_DIR}/quernet.desktop)
  find_program(QUERNET_APPSTREAMCLI appstreamcli)
  add_test(NAME appstream_metadata_validates
           COMMAND ${QUERNET_APPSTREAMCLI} validate --no-net --explain
                   ${QUERNET_PACKAGING_DIR}/${QUERNET_APPSTREAM_ID}.metainfo.xml)
  add_test(NAME deb_installs_and_starts
           COMMAND ${PROJECT_SOURCE_DIR}/tests/packaging/deb-installs-and-starts
                   ${PROJECT_BINARY_DIR} ${QUERNET_VERSION})
  set_tests_properties(deb_installs_and_starts PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
  set_tests_properties(desktop_entry_validates appstream_metadata_validates deb_installs_and_starts
                       PROPERTIES LABELS package)
  set_tests_properties(desktop_entry_validates appstream_metadata_validates PROPERTIES TIMEOUT 30)
  if(NOT QUERNET_APPSTREAMCLI)
    set_tests_properties(appstream_metadata_validates PROPERTIES DISABLED TRUE)
  endif()
  if(NOT QUERNET_DESKTOP_FILE_VALIDATE)
    set_tests_properties(desktop_entry_validates PROPERTIES DISABLED TRUE)
  endif()
endif()
