# Installing like any Debian game: `cmake --install build --prefix P` lays the
# game out under P, and `cpack -G DEB` in the build folder makes the package.
# The program finds its files as ../share/games/rockjaw from its own folder,
# so the tree may be moved as a whole.

set(ROCKJAW_INSTALL_BINDIR games CACHE STRING "Folder of the program, relative to the prefix")
set(ROCKJAW_DATADIR share/games/rockjaw)
set(ROCKJAW_DOCDIR share/doc/rockjaw)
set(ROCKJAW_DIST ${CMAKE_CURRENT_SOURCE_DIR}/dist)

# Debian's hardening flags for every target of the project, through the
# options they all link, where dpkg-buildflags is at hand. Not with the
# sanitizers, whose checks the fortified calls hide.
find_program(ROCKJAW_DPKG_BUILDFLAGS dpkg-buildflags)
if(ROCKJAW_DPKG_BUILDFLAGS AND NOT ROCKJAW_SANITIZE AND NOT ROCKJAW_FUZZ)
  if(NOT DEFINED ENV{DEB_BUILD_MAINT_OPTIONS})
    set(ENV{DEB_BUILD_MAINT_OPTIONS} hardening=+all)
  endif()
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${ROCKJAW_DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
    separate_arguments(ROCKJAW_DEB_${kind} UNIX_COMMAND "${flags}")
  endforeach()
  target_compile_options(rockjaw_options INTERFACE ${ROCKJAW_DEB_CPPFLAGS} ${ROCKJAW_DEB_CXXFLAGS})
  target_link_options(rockjaw_options INTERFACE ${ROCKJAW_DEB_LDFLAGS})
endif()

# Debian wants the manual page and the changelog compressed, without a time
# stamp in the gzip header.
function(rockjaw_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND sh -c "gzip -9n -c \"$1\" >\"$2\"" sh ${source} ${output}
    DEPENDS ${source}
    VERBATIM)
endfunction()
set(ROCKJAW_MAN_GZ ${CMAKE_CURRENT_BINARY_DIR}/rockjaw.6.gz)
set(ROCKJAW_CHANGELOG_GZ ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
rockjaw_gzip(${ROCKJAW_DIST}/rockjaw.6 ${ROCKJAW_MAN_GZ})
rockjaw_gzip(${ROCKJAW_DIST}/changelog ${ROCKJAW_CHANGELOG_GZ})
add_custom_target(rockjaw_docs_compressed ALL DEPENDS ${ROCKJAW_MAN_GZ} ${ROCKJAW_CHANGELOG_GZ})
# Building the program alone, as the play script does, readies every file the
# install rules take.
add_dependencies(rockjaw rockjaw_icons_generated rockjaw_docs_compressed)

install(TARGETS rockjaw RUNTIME DESTINATION ${ROCKJAW_INSTALL_BINDIR})
install(FILES ${ROCKJAW_GAME_DIR}/Text.tex DESTINATION ${ROCKJAW_DATADIR})
install(DIRECTORY ${ROCKJAW_GAME_DIR}/data DESTINATION ${ROCKJAW_DATADIR})
install(FILES ${ROCKJAW_DIST}/rockjaw.desktop DESTINATION share/applications)
install(DIRECTORY ${ROCKJAW_ICON_DIR}/ DESTINATION share/icons/hicolor)
install(FILES ${ROCKJAW_DIST}/io.github.rockjaw.rockjaw.metainfo.xml DESTINATION share/metainfo)
install(FILES ${ROCKJAW_MAN_GZ} DESTINATION share/man/man6)
install(FILES ${ROCKJAW_DIST}/copyright DESTINATION ${ROCKJAW_DOCDIR})
install(FILES ${ROCKJAW_CHANGELOG_GZ} DESTINATION ${ROCKJAW_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rockjaw)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Rockjaw maintainers <maintainers@users.noreply.c-seed-ebf098e0.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arcade game: slam boulder jaws shut on crawling bugs")
set(CPACK_PACKAGE_DESCRIPTION "You are a bug on a patch of ground crossed by three rows of
boulder jaws. Slam the jaws shut on the enemy bugs that crawl in from the top
and the bottom, and keep out of their way, and out of the jaws yourself.

Three kinds of enemy come faster as your score grows. The best score is kept
for each user.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
