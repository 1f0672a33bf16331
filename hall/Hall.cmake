# The hall of fame: rockjaw-hall, an HTTP server on the same rules and shared
# layer as the game, which proves each submitted run by playing it again.
# Debian's libraries: Boost (Beast and Asio), nlohmann-json, SQLite, libpqxx,
# OpenSSL, ICU. Playing needs none of them: without them the game builds,
# and says so.
find_package(Boost 1.74 QUIET CONFIG)
pkg_check_modules(SQLITE QUIET IMPORTED_TARGET sqlite3)
pkg_check_modules(PQXX QUIET IMPORTED_TARGET libpqxx)
pkg_check_modules(LIBCRYPTO QUIET IMPORTED_TARGET libcrypto)
pkg_check_modules(ICU QUIET IMPORTED_TARGET icu-uc icu-i18n)
find_package(nlohmann_json 3 QUIET)
if(NOT (Boost_FOUND AND SQLITE_FOUND AND PQXX_FOUND AND LIBCRYPTO_FOUND AND ICU_FOUND
        AND nlohmann_json_FOUND))
  message(STATUS "The hall's libraries not found (scripts/packages-hall.txt): building without rockjaw-hall")
  return()
endif()
find_package(Threads REQUIRED)

include(hall/Rules.cmake)

# The page's scripts, served from the program itself: made again whenever a
# script changes.
set(ROCKJAW_HALL_SCRIPTS "")
foreach(script kPageScript:hall/page.js kNamesScript:shared/names.js)
  string(REPLACE ":" ";" parts ${script})
  list(GET parts 0 name)
  list(GET parts 1 source)
  set(header ${CMAKE_BINARY_DIR}/generated/hall/${name}.h)
  add_custom_command(OUTPUT ${header}
    COMMAND ${CMAKE_COMMAND} -DNAME=${name} -DSCRIPT=${CMAKE_CURRENT_SOURCE_DIR}/${source}
      -DHEADER=${header} -P ${CMAKE_CURRENT_SOURCE_DIR}/hall/Embed.cmake
    DEPENDS ${source} hall/Embed.cmake
    COMMENT "Embedding ${source}")
  list(APPEND ROCKJAW_HALL_SCRIPTS ${header})
endforeach()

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
  hall/Storage.cpp
  hall/SqliteDatabase.cpp
  hall/PostgresDatabase.cpp
  hall/Keeper.cpp
  hall/Config.cpp
  hall/Address.cpp
  hall/Log.cpp
  hall/Metrics.cpp
  hall/Workers.cpp
  hall/Cache.cpp
  hall/Health.cpp
  hall/WebFiles.cpp
  hall/Routes.cpp
  hall/Live.cpp
  hall/PostgresLive.cpp
  hall/LiveSockets.cpp
  hall/Server.cpp
  ${ROCKJAW_HALL_SCRIPTS}
)
rockjaw_layer(rockjaw_hall engine actors game shared hall)
target_include_directories(rockjaw_hall PRIVATE ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(rockjaw_hall PUBLIC rockjaw_hall_rules Boost::headers Threads::Threads
  PkgConfig::SQLITE PkgConfig::PQXX PkgConfig::LIBCRYPTO PkgConfig::ICU
  nlohmann_json::nlohmann_json)

add_executable(rockjaw-hall hall/main.cpp)
target_link_libraries(rockjaw-hall PRIVATE rockjaw_hall)
target_compile_definitions(rockjaw-hall PRIVATE ROCKJAW_VERSION="${PROJECT_VERSION}")
set_target_properties(rockjaw-hall PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/hall)
