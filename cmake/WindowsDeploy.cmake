# Puts what the Windows program needs at run time beside it in the application folder:
# the Qt DLLs, the plugins it loads, and the MinGW runtime DLLs that Qt's DLLs use.
if(NOT WIN32)
    return()
endif()

get_target_property(PARCELWICK_QT_CORE_DLL Qt6::Core IMPORTED_LOCATION_RELEASE)
get_filename_component(PARCELWICK_QT_BIN "${PARCELWICK_QT_CORE_DLL}" DIRECTORY)
get_filename_component(PARCELWICK_QT_PLUGINS "${PARCELWICK_QT_BIN}/../plugins" ABSOLUTE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
    OUTPUT_VARIABLE PARCELWICK_LIBSTDCXX_DLL OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libgcc_s_seh-1.dll
    OUTPUT_VARIABLE PARCELWICK_LIBGCC_DLL OUTPUT_STRIP_TRAILING_WHITESPACE)
find_file(PARCELWICK_WINPTHREAD_DLL libwinpthread-1.dll
    PATHS /usr/x86_64-w64-mingw32/lib /usr/x86_64-w64-mingw32/bin NO_DEFAULT_PATH REQUIRED)

# Folders that hold every DLL a program of this build needs (WINEPATH for the tests).
set(PARCELWICK_WINDOWS_DLL_DIRS "${PARCELWICK_QT_BIN}")
get_filename_component(dir "${PARCELWICK_LIBSTDCXX_DLL}" DIRECTORY)
list(APPEND PARCELWICK_WINDOWS_DLL_DIRS "${dir}")
get_filename_component(dir "${PARCELWICK_WINPTHREAD_DLL}" DIRECTORY)
list(APPEND PARCELWICK_WINDOWS_DLL_DIRS "${dir}")

find_file(PARCELWICK_ZLIB_DLL zlib1.dll
    PATHS /usr/x86_64-w64-mingw32/lib /usr/x86_64-w64-mingw32/bin NO_DEFAULT_PATH REQUIRED)

# The mail account's libraries (GMime over GLib, QtKeychain, Qt Network Authorization)
# come from the same SDK folder as Qt's.
set(qt_dlls Qt6Core Qt6Gui Qt6Widgets Qt6Network Qt6NetworkAuth libqt6keychain libgmime-3.0-0
    libgio-2.0-0 libglib-2.0-0 libgobject-2.0-0 libgmodule-2.0-0)
list(TRANSFORM qt_dlls PREPEND "${PARCELWICK_QT_BIN}/")
list(TRANSFORM qt_dlls APPEND ".dll")
add_custom_target(parcelwick_windows_runtime ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory
        ${PARCELWICK_APP_DIR}/platforms ${PARCELWICK_APP_DIR}/styles ${PARCELWICK_APP_DIR}/imageformats
        ${PARCELWICK_APP_DIR}/tls
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${qt_dlls}
        ${PARCELWICK_LIBSTDCXX_DLL} ${PARCELWICK_LIBGCC_DLL} ${PARCELWICK_WINPTHREAD_DLL}
        ${PARCELWICK_ZLIB_DLL} ${PARCELWICK_APP_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different
        ${PARCELWICK_QT_PLUGINS}/platforms/qwindows.dll ${PARCELWICK_QT_PLUGINS}/platforms/qoffscreen.dll
        ${PARCELWICK_APP_DIR}/platforms
    COMMAND ${CMAKE_COMMAND} -E copy_if_different
        ${PARCELWICK_QT_PLUGINS}/styles/qwindowsvistastyle.dll ${PARCELWICK_APP_DIR}/styles
    COMMAND ${CMAKE_COMMAND} -E copy_if_different
        ${PARCELWICK_QT_PLUGINS}/imageformats/qico.dll ${PARCELWICK_APP_DIR}/imageformats
    # TLS for the mail account's connection, through Windows' own Schannel.
    COMMAND ${CMAKE_COMMAND} -E copy_if_different
        ${PARCELWICK_QT_PLUGINS}/tls/qschannelbackend.dll ${PARCELWICK_APP_DIR}/tls
    COMMENT "Putting the Qt and MinGW runtime DLLs beside the program")

# The installer, Parcelwick-<version>-setup.exe, from the application folder.
find_program(PARCELWICK_MAKENSIS makensis)
if(PARCELWICK_MAKENSIS)
    set(PARCELWICK_SETUP "${CMAKE_BINARY_DIR}/Parcelwick-${PROJECT_VERSION}-setup.exe")
    add_custom_target(installer
        COMMAND ${PARCELWICK_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION}
            -DAPPDIR=${PARCELWICK_APP_DIR} -DOUTFILE=${PARCELWICK_SETUP}
            -DICON=${CMAKE_SOURCE_DIR}/resources/windows/parcelwick.ico
            ${CMAKE_SOURCE_DIR}/resources/windows/installer.nsi
        DEPENDS parcelwick parcelwick_windows_runtime parcelwick_resources
        COMMENT "Making ${PARCELWICK_SETUP}")
endif()
