# Reads the program's version record (ui/VersionRecord.h) into QUERNET_<Field> variables, and its
# fixed file version, dotted, into QUERNET_VERSION. The header is the one place each field is
# written.
set(_record "${PROJECT_SOURCE_DIR}/ui/VersionRecord.h")
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_record}")

file(STRINGS "${_record}" _fields REGEX "^ +\\.[A-Za-z]+ = ")
foreach(_field IN LISTS _fields)
  if(_field MATCHES "^ +\\.([A-Za-z]+) = \"(.*)\",$")
    set(QUERNET_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
  elseif(_field MATCHES "^ +\\.([A-Za-z]+) = {([0-9]+), ([0-9]+), ([0-9]+), ([0-9]+)},$")
    set(QUERNET_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}.${CMAKE_MATCH_3}.${CMAKE_MATCH_4}.${CMAKE_MATCH_5}")
  else()
    message(FATAL_ERROR "${_record}: cannot read the field line '${_field}'")
  endif()
endforeach()

foreach(_name IN ITEMS FixedFileVersion ProductName FileDescription InternalName Comments
                       CompanyName LegalCopyright)
  if(NOT DEFINED QUERNET_${_name})
    message(FATAL_ERROR "${_record}: the version record has no ${_name}")
  endif()
endforeach()
set(QUERNET_VERSION "${QUERNET_FixedFileVersion}")
if(NOT QUERNET_VERSION VERSION_EQUAL PROJECT_VERSION)
  message(FATAL_ERROR "The version record says ${QUERNET_VERSION}, the project ${PROJECT_VERSION}")
endif()
