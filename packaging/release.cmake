# Lays out the release archive for MATLAB on Windows and packs it as a zip:
#   cmake -DSOURCE=<repo> -DBUILD=<Windows build> -DSTAGE=<folder> -DARCHIVE=<file.zip> -P release.cmake
# The archive holds one folder, the toolbox folder cmake --install lays out
# (the .mexw64 functions and their help, Contents.m, +brelk, the examples,
# the simulated camera's brelkccd.dll and its controls brelksim), with the
# files and folders manifest.mk gives for the release beside them: the
# licence, brelk_install and the documentation. A user unzips it and runs
# brelk_install in MATLAB.
foreach(variable SOURCE BUILD STAGE ARCHIVE)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "release.cmake needs -D${variable}=...")
  endif()
endforeach()
include(${SOURCE}/cmake/Manifest.cmake)
brelk_read_manifest(${SOURCE})

file(REMOVE_RECURSE ${STAGE})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${STAGE} --strip
                OUTPUT_QUIET RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cmake --install ${BUILD} failed")
endif()
file(GLOB folder LIST_DIRECTORIES true ${STAGE}/*)
list(LENGTH folder count)
if(NOT count EQUAL 1 OR NOT IS_DIRECTORY ${folder})
  message(FATAL_ERROR "cmake --install laid out ${folder} in ${STAGE}, not one toolbox folder")
endif()
foreach(file IN LISTS BRELK_RELEASE_FILES)
  file(COPY ${SOURCE}/${file} DESTINATION ${folder})
endforeach()
foreach(entry IN LISTS BRELK_RELEASE_FOLDERS)
  file(COPY ${SOURCE}/${entry} DESTINATION ${folder})
endforeach()

get_filename_component(name ${folder} NAME)
file(REMOVE ${ARCHIVE})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ARCHIVE} --format=zip ${name}
                WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "packing ${ARCHIVE} failed")
endif()
