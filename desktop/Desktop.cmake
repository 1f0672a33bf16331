# The desktop program around the game: the command line, the window, the
# frame pacer, the display watch, the high-score storage, and the entry
# SDL_main with the frame loop.
add_library(rockjaw_desktop STATIC
  desktop/SDL_main.cpp
  desktop/Options.cpp
  desktop/WindowScale.cpp
  desktop/WorkArea.cpp
  desktop/Display.cpp
  desktop/DisplayHold.cpp
  desktop/StandardFiles.cpp
  desktop/Wayland.cpp
  desktop/WholePixels.cpp
  desktop/Alsa.cpp
  desktop/GameFolder.cpp
  desktop/HighScore.cpp
  desktop/HighScorePath.cpp
  desktop/UserFolders.cpp
  desktop/Links.cpp
  desktop/Settings.cpp
  desktop/Pads.cpp
  desktop/PlayerKeys.cpp
  desktop/Recording.cpp
  desktop/Watch.cpp
)
rockjaw_layer(rockjaw_desktop engine actors game shared desktop)
target_link_libraries(rockjaw_desktop PUBLIC rockjaw_shared rockjaw_sdl_libraries)
target_link_libraries(rockjaw_desktop PRIVATE PkgConfig::X11 PkgConfig::ALSA ${CMAKE_DL_LIBS})
target_compile_definitions(rockjaw_desktop PUBLIC ROCKJAW_VERSION="${PROJECT_VERSION}")

add_executable(rockjaw desktop/main.cpp)
target_link_libraries(rockjaw PRIVATE rockjaw_desktop)
set_target_properties(rockjaw PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ROCKJAW_GAME_DIR})
add_dependencies(rockjaw rockjaw_assets_generated)

