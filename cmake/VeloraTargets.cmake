# Helpers that keep adding a folder cheap: libraries take every source below
# their folder, and each test folder becomes one test executable by itself.

# Warnings are errors for our own code only (Qt and the other libraries are
# system headers).
function(velora_warnings target)
  # GCC 12 reports maybe-uninitialized falsely through std::variant and
  # std::optional moves once the sanitizers are on: with them, and only with
  # them, it stays a warning (restrict too, as it always has there). Every
  # other build, the release among them, treats every warning as an error.
  if(VELORA_SANITIZE OR VELORA_TSAN)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
      -Wno-error=maybe-uninitialized -Wno-error=restrict)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
  endif()
endfunction()

# Sources of a layer: every .cpp below the given folders. Files ending in
# _win.cpp are Windows-only and are skipped elsewhere; files ending in
# _cups.cpp use the print system of the other platforms and are skipped on
# Windows.
function(velora_collect_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
    list(APPEND files ${found})
  endforeach()
  if(NOT WIN32)
    list(FILTER files EXCLUDE REGEX "_win\\.(cpp|h)$")
  else()
    list(FILTER files EXCLUDE REGEX "_cups\\.(cpp|h)$")
  endif()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Precompiled headers (cmake/pch): core.h for the core and data layers,
# widgets.h for the kit, the screens and the program, tests.h for the tests.
function(velora_pch target set)
  if(VELORA_PCH)
    target_precompile_headers(${target} PRIVATE "${CMAKE_SOURCE_DIR}/cmake/pch/${set}.h")
  endif()
endfunction()

# velora_layer(<target> DIRS <dir>... LIBS <lib>... [PCH <set>])
function(velora_layer target)
  cmake_parse_arguments(L "" "PCH" "DIRS;LIBS;EXCLUDE" ${ARGN})
  velora_collect_sources(srcs ${L_DIRS})
  foreach(ex IN LISTS L_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  if(NOT srcs)
    set(srcs "${CMAKE_SOURCE_DIR}/cmake/empty.cpp")
  endif()
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}/src" "${CMAKE_BINARY_DIR}/generated")
  target_link_libraries(${target} PUBLIC ${L_LIBS})
  velora_warnings(${target})
  if(L_PCH)
    velora_pch(${target} ${L_PCH})
  endif()
endfunction()
