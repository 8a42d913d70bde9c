# Installs the build into a temporary prefix and checks the installed layout.
# cmake -DBUILD_DIR=... -DPREFIX=... -P check-install.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
    RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(path lib/parcelwick/parcelwick lib/parcelwick/zip lib/parcelwick/HAND-M.CUR
        lib/parcelwick/drag.ico lib/parcelwick/x/o.cjs lib/parcelwick/Samples/Welcome.txt
        share/applications/parcelwick.desktop share/icons/hicolor/256x256/apps/parcelwick.png)
    if(NOT EXISTS "${PREFIX}/${path}")
        message(FATAL_ERROR "missing after install: ${path}")
    endif()
endforeach()
if(NOT IS_SYMLINK "${PREFIX}/bin/parcelwick")
    message(FATAL_ERROR "bin/parcelwick is not a link")
endif()
file(READ_SYMLINK "${PREFIX}/bin/parcelwick" target)
if(NOT target STREQUAL "../lib/parcelwick/parcelwick")
    message(FATAL_ERROR "bin/parcelwick points to ${target}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
message(STATUS "1 passed, 0 failed")
