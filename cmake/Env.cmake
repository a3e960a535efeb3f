# Build-time backend settings: read from env.json (or VELORA_ENV_FILE) at
# configure time into a generated header. A build without the file still
# builds; the program then shows the start-up error screen naming what is
# missing.
set(VELORA_BACKEND_URL "")
set(VELORA_BACKEND_ANON_KEY "")
set(VELORA_VERSION "1.0.5+22")
if(EXISTS "${VELORA_ENV_FILE}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${VELORA_ENV_FILE}")
  file(READ "${VELORA_ENV_FILE}" _env_json)
  string(JSON VELORA_BACKEND_URL ERROR_VARIABLE _err GET "${_env_json}" "SUPABASE_URL")
  if(_err)
    set(VELORA_BACKEND_URL "")
  endif()
  string(JSON VELORA_BACKEND_ANON_KEY ERROR_VARIABLE _err GET "${_env_json}" "SUPABASE_ANON_KEY")
  if(_err)
    set(VELORA_BACKEND_ANON_KEY "")
  endif()
endif()
configure_file("${CMAKE_SOURCE_DIR}/cmake/env_config.h.in" "${CMAKE_BINARY_DIR}/generated/velora/env_config.h" @ONLY)
