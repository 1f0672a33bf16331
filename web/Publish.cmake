cmake_minimum_required(VERSION 3.25)
# cmake -DSITE=FOLDER -DWORKER=web/sw.js -P web/Publish.cmake: finishes the
# folder to publish. Its service worker gets the build's name (a digest of
# every file it keeps) and each file's digest, and every file a compressed
# copy beside it (.br and .gz), which the server sends to a browser that
# takes it. The folder then holds exactly what is published.

# What the page needs to start and play, which the service worker keeps; the
# large icons are fetched only by a browser installing the game (104 KB and
# 59 KB, which would take a fifth of a first visit's bytes).
set(kept index.html rockjaw.js rockjaw.wasm rockjaw.data manifest.webmanifest icon-32.png)
set(published ${kept} icon-192.png icon-512.png sw.js)
set(files "")
set(names "")
foreach(name ${published})
  if(NOT EXISTS ${SITE}/${name} AND NOT name STREQUAL "sw.js")
    message(FATAL_ERROR "The folder to publish has no ${name}")
  endif()
endforeach()
foreach(name ${kept})
  if(NOT EXISTS ${SITE}/${name})
    message(FATAL_ERROR "The folder to publish has no ${name}")
  endif()
  file(SHA256 ${SITE}/${name} digest)
  string(APPEND names "${name} ${digest}\n")
  if(files)
    string(APPEND files ",\n")
  endif()
  string(APPEND files "    '${name}': '${digest}'")
endforeach()
# The worker's own code names the build too: a new worker never takes over
# the cache of the one that runs.
file(SHA256 ${WORKER} digest)
string(APPEND names "sw.js ${digest}\n")
string(SHA256 build "${names}")
string(SUBSTRING ${build} 0 16 ROCKJAW_BUILD)
set(ROCKJAW_FILES "{\n${files}\n}")
configure_file(${WORKER} ${SITE}/sw.js @ONLY)

# Anything else left here by an earlier build goes.
file(GLOB present RELATIVE ${SITE} ${SITE}/*)
foreach(name ${present})
  string(REGEX REPLACE "\\.(br|gz)$" "" plain ${name})
  if(NOT plain IN_LIST published)
    file(REMOVE_RECURSE ${SITE}/${name})
  endif()
endforeach()

# A copy is made again only when its file changed since.
foreach(name ${published})
  foreach(copy gz br)
    if(NOT ${SITE}/${name} IS_NEWER_THAN ${SITE}/${name}.${copy})
      continue()
    endif()
    if(copy STREQUAL "gz")
      execute_process(COMMAND gzip -9 -n -k -f ${SITE}/${name} RESULT_VARIABLE fault)
    else()
      execute_process(COMMAND brotli -q 11 -k -f ${SITE}/${name} RESULT_VARIABLE fault)
    endif()
    if(fault)
      message(FATAL_ERROR "Could not compress ${name} (${copy})")
    endif()
    # gzip and brotli give the copy its file's time; it is newer than that.
    file(TOUCH_NOCREATE ${SITE}/${name}.${copy})
  endforeach()
endforeach()
