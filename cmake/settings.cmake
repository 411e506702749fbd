# The settings the build chooses (backend origin, company address, platform word, ...)
# live in config/build-settings.json alone; this turns them into a C++ header.
set(QUORVA_SETTINGS_FILE ${CMAKE_SOURCE_DIR}/config/build-settings.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUORVA_SETTINGS_FILE})
file(READ ${QUORVA_SETTINGS_FILE} _quorva_settings)
foreach(_key backend_origin company_site platform_word)
  string(JSON _value GET "${_quorva_settings}" ${_key})
  string(TOUPPER ${_key} _upper)
  set(QUORVA_${_upper} "${_value}")
endforeach()

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/config/app.json)
foreach(_key product_name version identifier package_name author description frontend_dist)
  string(JSON _value GET "${QUORVA_APP_JSON}" ${_key})
  string(TOUPPER ${_key} _upper)
  set(QUORVA_${_upper} "${_value}")
endforeach()

# The application's own origin: the scheme it serves its files under and the
# host. Set here alone; the C++ header and the shell's page scripts take it.
set(QUORVA_APP_SCHEME quorva)
set(QUORVA_APP_HOST localhost)

set(QUORVA_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/cmake/build_settings.hpp.in
               ${QUORVA_GENERATED_DIR}/build_settings.hpp @ONLY)

add_library(quorva_settings INTERFACE)
target_include_directories(quorva_settings INTERFACE ${QUORVA_GENERATED_DIR})
