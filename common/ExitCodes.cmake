# QUERNET_EXIT_<NAME> for each exit status of common/ExitCodes.h, for test definitions
# (SKIP_RETURN_CODE ${QUERNET_EXIT_NO_NAMESPACE}).
set(_exit_codes_header "${CMAKE_CURRENT_LIST_DIR}/ExitCodes.h")
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                                                              "${_exit_codes_header}")
file(STRINGS "${_exit_codes_header}" _exit_codes REGEX "^inline constexpr int EXIT_[A-Z_]+ = [0-9]+;$")
foreach(_line IN LISTS _exit_codes)
  string(REGEX MATCH "(EXIT_[A-Z_]+) = ([0-9]+)" _ "${_line}")
  set(QUERNET_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
endforeach()
if(NOT DEFINED QUERNET_EXIT_NO_NAMESPACE)
  message(FATAL_ERROR "${_exit_codes_header}: no EXIT_NO_NAMESPACE")
endif()
