# The backend base URL is fixed when the build is configured: https, or plain http towards a loopback
# host in any build type, so an optimized build can be tried against the development backend, which
# is also the default.
# Also runs in script mode (cmake -P), where the tests check these rules.
set(KAVEL_API_BASE_URL "http://127.0.0.1:8080/api" CACHE STRING "Backend base URL: an origin followed by /api")

if(KAVEL_API_BASE_URL STREQUAL "")
  message(FATAL_ERROR "KAVEL_API_BASE_URL is empty; it must name the backend, for example https://host/api")
endif()
if(NOT KAVEL_API_BASE_URL MATCHES "^(https?)://([^/?#@\"\\\\]+)/api$")
  message(FATAL_ERROR "KAVEL_API_BASE_URL must be http(s)://host[:port]/api, not '${KAVEL_API_BASE_URL}'")
endif()
set(_kavel_api_scheme "${CMAKE_MATCH_1}")
string(REGEX REPLACE ":[0-9]+$" "" _kavel_api_host "${CMAKE_MATCH_2}")
if(_kavel_api_scheme STREQUAL "http")
  if(NOT _kavel_api_host MATCHES "^(localhost|127\\.[0-9]+\\.[0-9]+\\.[0-9]+|\\[::1\\])$")
    message(FATAL_ERROR "Plain http is accepted only towards a loopback host, not '${KAVEL_API_BASE_URL}'")
  endif()
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/ApiBaseUrl.h.in ${CMAKE_CURRENT_BINARY_DIR}/generated/ApiBaseUrl.h @ONLY)
