# Build-time backend settings: read from env.json (or VELORA_ENV_FILE) at
# configure time into a generated header. A build without the file still
# builds; the program then shows the start-up error screen naming what is
# missing.
set(VELORA_BACKEND_URL "")
set(VELORA_BACKEND_ANON_KEY "")
set(VELORA_VERSION "1.0.5+22")
# The self-update: the release signing key's public half (64 hex digits), the
# 25-byte text signed in front of every manifest payload, and the release
# host. An empty key accepts no manifest; an empty host makes no request.
set(VELORA_UPDATE_PUBLIC_KEY "")
set(VELORA_UPDATE_CONTEXT "velora-release-manifest:1")
set(VELORA_RELEASE_HOST "")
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
  foreach(_pair "UPDATE_PUBLIC_KEY;VELORA_UPDATE_PUBLIC_KEY" "UPDATE_CONTEXT;VELORA_UPDATE_CONTEXT"
                "RELEASE_HOST;VELORA_RELEASE_HOST")
    list(GET _pair 0 _key)
    list(GET _pair 1 _var)
    string(JSON _value ERROR_VARIABLE _err GET "${_env_json}" "${_key}")
    if(NOT _err)
      set(${_var} "${_value}")
    endif()
  endforeach()
endif()
configure_file("${CMAKE_SOURCE_DIR}/cmake/env_config.h.in" "${CMAKE_BINARY_DIR}/generated/velora/env_config.h" @ONLY)
