# The rules and the shared layer as the hall links them: on stand-ins of its
# own for the SDL and SDL_mixer functions they call (hall/NoSdl.cpp), so the
# hall and its checkers load neither SDL, SDL_mixer, ALSA nor X11. The
# stand-ins' objects go on the link line of every program that links
# rockjaw_hall_rules, ahead of the libraries that call them.
add_library(rockjaw_hall_no_sdl OBJECT hall/NoSdl.cpp)
target_link_libraries(rockjaw_hall_no_sdl PRIVATE rockjaw_sdl rockjaw_options)

add_library(rockjaw_hall_rules INTERFACE)
target_link_libraries(rockjaw_hall_rules INTERFACE rockjaw_shared
  $<TARGET_OBJECTS:rockjaw_hall_no_sdl>)
