# The hall's own Debian package, rockjaw-hall, beside the game's: its files
# are the install component "hall", left out of a plain install and of the
# game's package, and `cpack --config CPackHallConfig.cmake` in the build
# folder packs them with the published browser build the hall serves
# (scripts/build.sh hall-package does it all). Its paths are the system's,
# under the prefix /.

set(ROCKJAW_HALL_WEB ${PROJECT_SOURCE_DIR}/build-web/publish CACHE PATH
  "The published browser build the hall's package carries")
set(ROCKJAW_HALL_DIST ${ROCKJAW_DIST}/hall)
set(ROCKJAW_HALL_DOCDIR usr/share/doc/rockjaw-hall)

set(ROCKJAW_HALL_MAN_GZ ${CMAKE_CURRENT_BINARY_DIR}/rockjaw-hall.8.gz)
set(ROCKJAW_HALL_CHANGELOG_GZ ${CMAKE_CURRENT_BINARY_DIR}/hall-changelog.gz)
rockjaw_gzip(${ROCKJAW_DIST}/rockjaw-hall.8 ${ROCKJAW_HALL_MAN_GZ})
rockjaw_gzip(${ROCKJAW_HALL_DIST}/changelog ${ROCKJAW_HALL_CHANGELOG_GZ})
add_custom_target(rockjaw_hall_docs_compressed
  DEPENDS ${ROCKJAW_HALL_MAN_GZ} ${ROCKJAW_HALL_CHANGELOG_GZ})
add_dependencies(rockjaw-hall rockjaw_hall_docs_compressed)

function(rockjaw_hall_install what)
  install(${what} ${ARGN} COMPONENT hall EXCLUDE_FROM_ALL)
endfunction()
rockjaw_hall_install(TARGETS rockjaw-hall RUNTIME DESTINATION usr/sbin)
rockjaw_hall_install(FILES ${ROCKJAW_DIST}/rockjaw-hall.service DESTINATION lib/systemd/system)
rockjaw_hall_install(FILES ${ROCKJAW_HALL_DIST}/rockjaw-hall.env DESTINATION etc
  PERMISSIONS OWNER_READ OWNER_WRITE)
rockjaw_hall_install(FILES ${ROCKJAW_HALL_MAN_GZ} DESTINATION usr/share/man/man8)
rockjaw_hall_install(FILES ${ROCKJAW_DIST}/copyright DESTINATION ${ROCKJAW_HALL_DOCDIR})
rockjaw_hall_install(FILES ${ROCKJAW_HALL_CHANGELOG_GZ} DESTINATION ${ROCKJAW_HALL_DOCDIR}
  RENAME changelog.gz)
rockjaw_hall_install(FILES ${ROCKJAW_DIST}/nginx/rockjaw-hall.conf
  DESTINATION ${ROCKJAW_HALL_DOCDIR}/examples RENAME rockjaw-hall.nginx)
rockjaw_hall_install(FILES ${ROCKJAW_HALL_DIST}/lintian-overrides
  DESTINATION usr/share/lintian/overrides RENAME rockjaw-hall)

configure_file(${CMAKE_CURRENT_LIST_DIR}/CPackHall.cmake.in
  ${CMAKE_BINARY_DIR}/CPackHallConfig.cmake @ONLY)
add_custom_target(rockjaw_hall_package
  COMMAND ${CMAKE_CPACK_COMMAND} --config ${CMAKE_BINARY_DIR}/CPackHallConfig.cmake
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS rockjaw-hall
  COMMENT "Packing rockjaw-hall")
