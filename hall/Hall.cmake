# The hall of fame: rockjaw-hall, an HTTP server on the same rules and shared
# layer as the game, which proves each submitted run by playing it again.
# Debian's libraries: cpp-httplib, nlohmann-json, SQLite, libpqxx, OpenSSL.
# Playing needs none of them: without them the game builds, and says so.
pkg_check_modules(HTTPLIB QUIET IMPORTED_TARGET cpp-httplib)
pkg_check_modules(SQLITE QUIET IMPORTED_TARGET sqlite3)
pkg_check_modules(PQXX QUIET IMPORTED_TARGET libpqxx)
pkg_check_modules(LIBCRYPTO QUIET IMPORTED_TARGET libcrypto)
find_package(nlohmann_json 3 QUIET)
if(NOT (HTTPLIB_FOUND AND SQLITE_FOUND AND PQXX_FOUND AND LIBCRYPTO_FOUND AND nlohmann_json_FOUND))
  message(STATUS "The hall's libraries not found (scripts/packages-hall.txt): building without rockjaw-hall")
  return()
endif()

include(hall/Rules.cmake)

# The page's script, served from the program itself.
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/hall/page.js ROCKJAW_HALL_PAGE_SCRIPT)
configure_file(hall/PageScript.h.in ${CMAKE_BINARY_DIR}/generated/hall/PageScript.h @ONLY)

add_library(rockjaw_hall STATIC
  hall/Names.cpp
  hall/Days.cpp
  hall/Tokens.cpp
  hall/Check.cpp
  hall/Checkers.cpp
  hall/Checker.cpp
  hall/Limits.cpp
  hall/Page.cpp
  hall/Handlers.cpp
  hall/SqliteStorage.cpp
  hall/PostgresStorage.cpp
  hall/Config.cpp
  hall/Server.cpp
)
rockjaw_layer(rockjaw_hall engine actors game shared hall)
target_include_directories(rockjaw_hall PRIVATE ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(rockjaw_hall PUBLIC rockjaw_hall_rules PkgConfig::HTTPLIB PkgConfig::SQLITE
  PkgConfig::PQXX PkgConfig::LIBCRYPTO nlohmann_json::nlohmann_json)

add_executable(rockjaw-hall hall/main.cpp)
target_link_libraries(rockjaw-hall PRIVATE rockjaw_hall)
target_compile_definitions(rockjaw-hall PRIVATE ROCKJAW_VERSION="${PROJECT_VERSION}")
set_target_properties(rockjaw-hall PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/hall)
