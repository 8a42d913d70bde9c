# parcelwick_windows_resources(<target> <description> [STATIC_RUNTIME])
#
# Gives a Windows executable the program icon, a version resource (product Parcelwick,
# company Quorvane, the project's version) and the manifest: per-monitor DPI aware,
# long paths, UTF-8 as the program's code page, no elevation. STATIC_RUNTIME links the
# MinGW runtime in, for programs without Qt (Qt's DLLs bring the runtime DLLs anyway).
set(PARCELWICK_VERSION_QUAD "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
set(PARCELWICK_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
set(PARCELWICK_ICON "${CMAKE_SOURCE_DIR}/resources/windows/parcelwick.ico")
set(PARCELWICK_MANIFEST "${CMAKE_BINARY_DIR}/parcelwick.manifest")
configure_file(${CMAKE_SOURCE_DIR}/resources/windows/parcelwick.manifest ${PARCELWICK_MANIFEST} @ONLY)

function(parcelwick_windows_resources target description)
    cmake_parse_arguments(R "STATIC_RUNTIME" "" "" ${ARGN})
    if(NOT WIN32)
        return()
    endif()
    set(PARCELWICK_FILE_DESCRIPTION "${description}")
    get_target_property(PARCELWICK_FILE_NAME ${target} OUTPUT_NAME)
    if(NOT PARCELWICK_FILE_NAME)
        set(PARCELWICK_FILE_NAME ${target})
    endif()
    set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc")
    configure_file(${CMAKE_SOURCE_DIR}/resources/windows/version.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
    if(R_STATIC_RUNTIME)
        target_link_options(${target} PRIVATE -static)
    endif()
endfunction()
