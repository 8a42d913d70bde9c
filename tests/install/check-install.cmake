# Installs the build into a temporary prefix and checks the installed layout.
# cmake -DBUILD_DIR=... -DPREFIX=... -P check-install.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
    RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(id com.quorvane.Parcelwick)
set(expected lib/parcelwick/parcelwick lib/parcelwick/zip lib/parcelwick/HAND-M.CUR
    lib/parcelwick/drag.ico lib/parcelwick/x/o.cjs lib/parcelwick/Samples/Welcome.txt
    share/applications/${id}.desktop share/metainfo/${id}.metainfo.xml
    share/dbus-1/services/${id}.service share/man/man1/parcelwick.1.gz
    share/doc/parcelwick/copyright share/doc/parcelwick/changelog.gz
    share/kio/servicemenus/${id}.sendbymail.desktop
    share/nemo/actions/parcelwick-send-by-mail.nemo_action)
foreach(size 16 22 24 32 48 64 128 256)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/${id}.png)
endforeach()
foreach(path ${expected})
    if(NOT EXISTS "${PREFIX}/${path}")
        message(FATAL_ERROR "missing after install: ${path}")
    endif()
endforeach()
# The session bus starts the program by its full installed path.
file(STRINGS "${PREFIX}/share/dbus-1/services/${id}.service" exec REGEX "^Exec=")
if(NOT exec STREQUAL "Exec=${PREFIX}/bin/parcelwick")
    message(FATAL_ERROR "the bus service starts ${exec}")
endif()
if(NOT IS_SYMLINK "${PREFIX}/bin/parcelwick")
    message(FATAL_ERROR "bin/parcelwick is not a link")
endif()
file(READ_SYMLINK "${PREFIX}/bin/parcelwick" target)
if(NOT target STREQUAL "../lib/parcelwick/parcelwick")
    message(FATAL_ERROR "bin/parcelwick points to ${target}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
message(STATUS "1 passed, 0 failed")
