# Puts what the Windows program needs at run time beside it in the application folder
# (the DLLs it loads and Qt's plugins), and makes the installer from that folder.
if(NOT WIN32)
    return()
endif()

get_target_property(PARCELWICK_QT_CORE_DLL Qt6::Core IMPORTED_LOCATION_RELEASE)
get_filename_component(PARCELWICK_QT_BIN "${PARCELWICK_QT_CORE_DLL}" DIRECTORY)
get_filename_component(PARCELWICK_QT_PLUGINS "${PARCELWICK_QT_BIN}/../plugins" ABSOLUTE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
    OUTPUT_VARIABLE PARCELWICK_LIBSTDCXX_DLL OUTPUT_STRIP_TRAILING_WHITESPACE)
find_file(PARCELWICK_WINPTHREAD_DLL libwinpthread-1.dll
    PATHS /usr/x86_64-w64-mingw32/lib /usr/x86_64-w64-mingw32/bin NO_DEFAULT_PATH REQUIRED)

# Folders that hold every DLL a program of this build needs, searched in this order: the
# SDK's, the compiler's runtime, MinGW-w64's own (winpthread, zlib1).
set(PARCELWICK_WINDOWS_DLL_DIRS "${PARCELWICK_QT_BIN}")
get_filename_component(dir "${PARCELWICK_LIBSTDCXX_DLL}" DIRECTORY)
list(APPEND PARCELWICK_WINDOWS_DLL_DIRS "${dir}")
get_filename_component(mingw_lib_dir "${PARCELWICK_WINPTHREAD_DLL}" DIRECTORY)
list(APPEND PARCELWICK_WINDOWS_DLL_DIRS "${mingw_lib_dir}")

# Exactly the DLLs the programs load, found by their imports after they link: a library
# linked arrives by itself and one no longer linked leaves. The Qt plugins go along with
# the Qt module that loads them. windows-runtime-dlls.txt says why each DLL is there.
set(plugins
    Qt6Gui.dll=platforms/qwindows.dll
    Qt6Gui.dll=platforms/qoffscreen.dll
    Qt6Gui.dll=imageformats/qico.dll
    Qt6Widgets.dll=styles/qwindowsvistastyle.dll
    Qt6Network.dll=tls/qschannelbackend.dll)
find_program(PARCELWICK_OBJDUMP x86_64-w64-mingw32-objdump REQUIRED)
set(runtime_config "${CMAKE_BINARY_DIR}/windows-runtime-config.cmake")
file(GENERATE OUTPUT "${runtime_config}" CONTENT "\
set(OBJDUMP \"${PARCELWICK_OBJDUMP}\")
set(APP_DIR \"${PARCELWICK_APP_DIR}\")
set(PROGRAMS \"$<TARGET_FILE:parcelwick>;$<TARGET_FILE:parcelwick_zip>\")
set(DLL_DIRS \"${PARCELWICK_WINDOWS_DLL_DIRS}\")
set(MINGW_LIB_DIR \"${mingw_lib_dir}\")
set(QT_PLUGIN_DIR \"${PARCELWICK_QT_PLUGINS}\")
set(PLUGINS \"${plugins}\")
set(LIST_FILE \"${CMAKE_BINARY_DIR}/windows-runtime-dlls.txt\")
")
add_custom_target(parcelwick_windows_runtime ALL
    COMMAND ${CMAKE_COMMAND} -DCONFIG=${runtime_config}
        -P ${CMAKE_SOURCE_DIR}/cmake/WindowsRuntimeDlls.cmake
    COMMENT "Putting the DLLs the programs load beside them")
add_dependencies(parcelwick_windows_runtime parcelwick parcelwick_zip)

# The installer, Parcelwick-<version>-setup.exe, from the application folder; its
# uninstaller removes the files listed from that same folder.
find_program(PARCELWICK_MAKENSIS makensis)
if(PARCELWICK_MAKENSIS)
    set(PARCELWICK_SETUP "${CMAKE_BINARY_DIR}/Parcelwick-${PROJECT_VERSION}-setup.exe")
    set(file_list "${CMAKE_BINARY_DIR}/installer-files.nsh")
    add_custom_target(installer
        COMMAND ${CMAKE_COMMAND} -DAPP_DIR=${PARCELWICK_APP_DIR} -DOUT=${file_list}
            -P ${CMAKE_SOURCE_DIR}/cmake/InstallerFiles.cmake
        COMMAND ${PARCELWICK_MAKENSIS} -V2 -INPUTCHARSET UTF8 -DVERSION=${PROJECT_VERSION}
            -DAPPDIR=${PARCELWICK_APP_DIR} -DFILELIST=${file_list} -DOUTFILE=${PARCELWICK_SETUP}
            -DICON=${CMAKE_SOURCE_DIR}/resources/windows/parcelwick.ico
            ${CMAKE_SOURCE_DIR}/resources/windows/installer.nsi
        COMMENT "Making ${PARCELWICK_SETUP}")
    add_dependencies(installer parcelwick_windows_runtime parcelwick_resources)
endif()
