# The browser build (emcmake cmake): the same engine and rules, the shared
# shared layer, and web/ around them, linked by emscripten into
# rockjaw.js, rockjaw.wasm, rockjaw.data (the game's files) and index.html.

# The game's files come from the native generator, built for this machine by
# the desktop build (scripts/build.sh web passes its path).
set(ROCKJAW_ASSET_TOOL "" CACHE FILEPATH "The native tools/rockjaw_assets program")
if(NOT ROCKJAW_ASSET_TOOL)
  message(FATAL_ERROR "The browser build needs -DROCKJAW_ASSET_TOOL=PATH of a native rockjaw_assets")
endif()

# Debian's emscripten finds its JavaScript modules through NODE_PATH.
set(ROCKJAW_NODE_PATH "/usr/share/nodejs" CACHE PATH "Where emscripten's node finds its modules")
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${ROCKJAW_NODE_PATH})

target_compile_options(rockjaw_sdl INTERFACE "SHELL:-include ${CMAKE_CURRENT_SOURCE_DIR}/web/Sdl12.h")

set(ROCKJAW_WEB_FILES ${CMAKE_BINARY_DIR}/files)
add_custom_command(
  OUTPUT ${ROCKJAW_WEB_FILES}/Text.tex
  COMMAND ${ROCKJAW_ASSET_TOOL} ${ROCKJAW_WEB_FILES}
  DEPENDS ${ROCKJAW_ASSET_TOOL}
  COMMENT "Drawing the game's pictures, text sheet and sound"
  VERBATIM
)
add_custom_target(rockjaw_web_files DEPENDS ${ROCKJAW_WEB_FILES}/Text.tex)

# The browser's SDL stand-ins and the C library's rand, in every program of
# this build that draws or draws numbers.
add_library(rockjaw_web_sdl OBJECT web/Surfaces.cpp web/Bmp.cpp)
add_library(rockjaw_web_random OBJECT web/GlibcRandom.cpp)
foreach(target rockjaw_web_sdl rockjaw_web_random)
  rockjaw_layer(${target} web)
  target_link_libraries(${target} PRIVATE rockjaw_sdl rockjaw_options)
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS ON) # EM_ASM
endforeach()

add_executable(rockjaw web/Main.cpp web/Storage.cpp web/Replays.cpp web/Hall.cpp web/Study.cpp)
rockjaw_layer(rockjaw engine actors game shared web)
target_link_libraries(rockjaw PRIVATE rockjaw_shared rockjaw_web_sdl rockjaw_web_random)
set_target_properties(rockjaw PROPERTIES CXX_EXTENSIONS ON)
add_dependencies(rockjaw rockjaw_web_files)
target_link_options(rockjaw PRIVATE
  -sALLOW_MEMORY_GROWTH=1
  -sFORCE_FILESYSTEM=1
  -lidbfs.js
  "SHELL:--pre-js ${CMAKE_CURRENT_SOURCE_DIR}/web/storage.js"
  "SHELL:--pre-js ${CMAKE_CURRENT_SOURCE_DIR}/web/shell.js"
  "SHELL:--pre-js ${CMAKE_CURRENT_SOURCE_DIR}/web/study.js"
  -sEXPORTED_RUNTIME_METHODS=ccall
  "SHELL:--preload-file ${ROCKJAW_WEB_FILES}@/"
)
set_property(TARGET rockjaw APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/web/storage.js
  ${CMAKE_CURRENT_SOURCE_DIR}/web/shell.js ${CMAKE_CURRENT_SOURCE_DIR}/web/study.js)
configure_file(web/index.html ${CMAKE_BINARY_DIR}/index.html COPYONLY)
configure_file(web/hall.js ${CMAKE_BINARY_DIR}/hall.js COPYONLY)
