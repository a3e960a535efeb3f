# Every library comes from Debian's packages (see scripts/setup).
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network Svg Test)
find_package(QCoro6 0.8 REQUIRED COMPONENTS Core Network)
find_package(nlohmann_json 3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
# The catalogue import's template workbook (libxlsxwriter-dev).
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
find_package(Threads REQUIRED)
# The system print queue off Windows (libcups2-dev).
if(NOT WIN32)
  find_package(Cups REQUIRED)
endif()

# SQLCipher 4.6 from bookworm-backports: header <sqlcipher/sqlite3.h>, library libsqlcipher.
find_path(SQLCIPHER_INCLUDE_DIR sqlcipher/sqlite3.h REQUIRED)
find_library(SQLCIPHER_LIBRARY sqlcipher REQUIRED)
add_library(Velora::sqlcipher UNKNOWN IMPORTED)
set_target_properties(Velora::sqlcipher PROPERTIES
  IMPORTED_LOCATION "${SQLCIPHER_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${SQLCIPHER_INCLUDE_DIR}"
  INTERFACE_COMPILE_DEFINITIONS "SQLITE_HAS_CODEC")

if(VELORA_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(VELORA_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
