# Run by CPack on the hall's package before it is made: the browser build is
# data, read by all and run by none, whatever modes its build left (the
# compiler leaves its .wasm executable).
file(GLOB_RECURSE web_files "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share/rockjaw-hall/web/*")
if(NOT web_files)
  message(FATAL_ERROR "The hall's package holds no browser build: publish one (scripts/build.sh web)")
endif()
file(CHMOD ${web_files} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
