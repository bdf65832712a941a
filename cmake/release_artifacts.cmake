# Builds every artifact of this commit into one folder, with SHA256SUMS:
#   cmake --workflow --preset release-artifacts
# Each is built by its own preset, with SOURCE_DATE_EPOCH taken from the
# commit's date, so that any build of the commit gives the same bytes.
# Script mode: -DSOURCE_DIR=<the source tree> -DOUT=<the release folder>.
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git log -1 --format=%ct
                  WORKING_DIRECTORY ${SOURCE_DIR}
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
message(STATUS "SOURCE_DATE_EPOCH=$ENV{SOURCE_DATE_EPOCH}")

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${SOURCE_DIR}
                  COMMAND_ERROR_IS_FATAL ANY)
endfunction()

run(${CMAKE_COMMAND} --workflow --preset package)
run(${CMAKE_COMMAND} --workflow --preset package-arm64)
run(${CMAKE_COMMAND} --workflow --preset tarball-x86_64)
run(${CMAKE_COMMAND} --workflow --preset tarball-arm64)
run(${CMAKE_COMMAND} --preset win32)
run(${CMAKE_COMMAND} --build --preset win32 --target vontrale_decrunch)
run(${CMAKE_CPACK_COMMAND} --preset win32-zip)
run(${CMAKE_COMMAND} --workflow --preset page)

file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
set(build ${SOURCE_DIR}/build)
file(GLOB artifacts
     ${build}/package/vontrale-decrunch_*_amd64.deb
     ${build}/package-arm64/vontrale-decrunch_*_arm64.deb
     ${build}/win32/vontrale-decrunch-*-win32.zip
     ${build}/linux-x86_64/vontrale-decrunch-*-linux-x86_64.tar.gz
     ${build}/linux-arm64/vontrale-decrunch-*-linux-arm64.tar.gz
     ${build}/page/vontrale-decrunch.html)
list(LENGTH artifacts count)
if(NOT count EQUAL 6)
  message(FATAL_ERROR "expected 6 artifacts, found: ${artifacts}")
endif()
file(COPY ${artifacts} DESTINATION ${OUT})
# The Windows program on its own too: the one in the zip, stripped.
list(FILTER artifacts INCLUDE REGEX "win32\\.zip$")
file(ARCHIVE_EXTRACT INPUT ${artifacts} DESTINATION ${OUT}/unzipped)
file(GLOB_RECURSE exe ${OUT}/unzipped/*.exe)
file(COPY ${exe} DESTINATION ${OUT})
file(REMOVE_RECURSE ${OUT}/unzipped)

file(GLOB names RELATIVE ${OUT} ${OUT}/*)
list(SORT names)
set(sums "")
foreach(name IN LISTS names)
  file(SHA256 ${OUT}/${name} hash)
  string(APPEND sums "${hash}  ${name}\n")
endforeach()
file(WRITE ${OUT}/SHA256SUMS "${sums}")
message(STATUS "${OUT}:\n${sums}")
