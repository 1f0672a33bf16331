# The browser build (emcmake cmake): the same engine and rules, the shared
# shared layer, and web/ around them, linked by emscripten into
# rockjaw.js, rockjaw.wasm, rockjaw.data (the game's files) and index.html,
# in publish/ with the service worker, the manifest, the icons and their
# compressed copies: exactly what is published.

# The game's files come from the native generator, built for this machine by
# the desktop build (scripts/build.sh web passes its path).
set(ROCKJAW_ASSET_TOOL "" CACHE FILEPATH "The native tools/rockjaw_assets program")
set(ROCKJAW_ICON_TOOL "" CACHE FILEPATH "The native tools/rockjaw_icons program")
if(NOT ROCKJAW_ASSET_TOOL OR NOT ROCKJAW_ICON_TOOL)
  message(FATAL_ERROR "The browser build needs -DROCKJAW_ASSET_TOOL=PATH and -DROCKJAW_ICON_TOOL=PATH of the native tools")
endif()
set(ROCKJAW_SITE ${CMAKE_BINARY_DIR}/publish)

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

# The browser's SDL stand-ins.
add_library(rockjaw_web_sdl OBJECT web/Surfaces.cpp web/KeyFree.cpp web/Bmp.cpp web/Present.cpp)
rockjaw_layer(rockjaw_web_sdl web)
target_link_libraries(rockjaw_web_sdl PRIVATE rockjaw_sdl rockjaw_options)
set_target_properties(rockjaw_web_sdl PROPERTIES CXX_EXTENSIONS ON) # EM_ASM

add_executable(rockjaw web/Main.cpp web/Storage.cpp web/Replays.cpp web/Pads.cpp web/Hall.cpp
  web/Study.cpp web/Live.cpp)
rockjaw_layer(rockjaw engine actors game shared web)
target_link_libraries(rockjaw PRIVATE rockjaw_shared rockjaw_web_sdl)
set_target_properties(rockjaw PROPERTIES CXX_EXTENSIONS ON RUNTIME_OUTPUT_DIRECTORY ${ROCKJAW_SITE})
add_dependencies(rockjaw rockjaw_web_files)
# The page's own code, in the order it needs: the touch controls make their
# elements before the field is placed among them.
set(ROCKJAW_PAGE_SCRIPTS web/storage.js web/shell.js web/pads.js web/rest.js web/touch.js web/fit.js
  web/study.js shared/names.js web/live.js web/hall.js)
target_link_options(rockjaw PRIVATE
  -sALLOW_MEMORY_GROWTH=1
  -sFORCE_FILESYSTEM=1
  -lidbfs.js
  -sEXPORTED_RUNTIME_METHODS=ccall
  "SHELL:--preload-file ${ROCKJAW_WEB_FILES}@/"
)
foreach(script ${ROCKJAW_PAGE_SCRIPTS})
  target_link_options(rockjaw PRIVATE "SHELL:--pre-js ${CMAKE_CURRENT_SOURCE_DIR}/${script}")
  set_property(TARGET rockjaw APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${script})
endforeach()
configure_file(web/index.html ${ROCKJAW_SITE}/index.html COPYONLY)
configure_file(web/manifest.webmanifest ${ROCKJAW_SITE}/manifest.webmanifest COPYONLY)

set(ROCKJAW_WEB_ICONS ${CMAKE_BINARY_DIR}/icons)
add_custom_command(
  OUTPUT ${ROCKJAW_SITE}/icon-32.png ${ROCKJAW_SITE}/icon-192.png ${ROCKJAW_SITE}/icon-512.png
  COMMAND ${ROCKJAW_ICON_TOOL} ${ROCKJAW_WEB_ICONS} 32 192 512
  COMMAND ${CMAKE_COMMAND} -E copy ${ROCKJAW_WEB_ICONS}/32x32/apps/rockjaw.png ${ROCKJAW_SITE}/icon-32.png
  COMMAND ${CMAKE_COMMAND} -E copy ${ROCKJAW_WEB_ICONS}/192x192/apps/rockjaw.png ${ROCKJAW_SITE}/icon-192.png
  COMMAND ${CMAKE_COMMAND} -E copy ${ROCKJAW_WEB_ICONS}/512x512/apps/rockjaw.png ${ROCKJAW_SITE}/icon-512.png
  DEPENDS ${ROCKJAW_ICON_TOOL}
  COMMENT "Drawing the page's icons"
  VERBATIM
)

add_custom_command(
  OUTPUT ${ROCKJAW_SITE}/sw.js
  COMMAND ${CMAKE_COMMAND} -DSITE=${ROCKJAW_SITE} -DWORKER=${CMAKE_CURRENT_SOURCE_DIR}/web/sw.js
    -P ${CMAKE_CURRENT_SOURCE_DIR}/web/Publish.cmake
  DEPENDS rockjaw ${ROCKJAW_SITE}/index.html ${ROCKJAW_SITE}/manifest.webmanifest
    ${ROCKJAW_SITE}/icon-32.png ${ROCKJAW_SITE}/icon-192.png ${ROCKJAW_SITE}/icon-512.png
    web/sw.js web/Publish.cmake ${ROCKJAW_WEB_FILES}/Text.tex
  COMMENT "Finishing the folder to publish: the service worker and compressed copies"
  VERBATIM
)
add_custom_target(rockjaw_publish ALL DEPENDS ${ROCKJAW_SITE}/sw.js)
