# cmake -DSOURCE_DIR=<source> -DWORK=<folder> -P runtime_dlls_test.cmake
#
# Runs cmake/WindowsRuntimeDlls.cmake on an application folder whose "programs" are DLLs
# of the Windows SDK (their imports are what counts): the DLLs they import arrive, their
# Qt plugins with them, DLLs and plugins nothing imports leave, and an import found
# nowhere stops the build with its name.
cmake_minimum_required(VERSION 3.25)
set(sdk /opt/qt6-mingw64)
find_program(objdump x86_64-w64-mingw32-objdump)
if(NOT objdump OR NOT EXISTS "${sdk}/bin/libgmime-3.0-0.dll")
    message("SKIP: no MinGW objdump or no Windows SDK with GMime in ${sdk}")
    return()
endif()
set(mingw_lib /usr/x86_64-w64-mingw32/lib)
execute_process(COMMAND x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll
    OUTPUT_VARIABLE libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(gcc_dir "${libstdcxx}" DIRECTORY)

# Notes WHAT as a failure unless the if() CONDITION, given as text, holds.
set(failures "")
function(expect condition what)
    cmake_language(EVAL CODE "if(${condition})\nset(holds TRUE)\nendif()")
    if(NOT holds)
        set(failures "${failures}\n  ${what}" PARENT_SCOPE)
    endif()
endfunction()

# Lays out APP with the given programs and leftovers, runs the script with DLL_DIRS.
function(run_case app dll_dirs result_var output_var)
    file(REMOVE_RECURSE "${app}")
    file(MAKE_DIRECTORY "${app}/styles" "${app}/tls")
    # The "programs": GMime (GLib below it, no gthread) and a Qt plugin (Qt6Gui, Qt6Core).
    file(COPY_FILE "${sdk}/bin/libgmime-3.0-0.dll" "${app}/mailer.exe")
    file(COPY_FILE "${sdk}/plugins/imageformats/qico.dll" "${app}/viewer.exe")
    # Left from an earlier build: a DLL and plugins that nothing loads now.
    file(COPY_FILE "${sdk}/bin/Qt6Xml.dll" "${app}/Qt6Xml.dll")
    file(COPY_FILE "${sdk}/plugins/styles/qwindowsvistastyle.dll"
        "${app}/styles/qwindowsvistastyle.dll")
    file(COPY_FILE "${sdk}/plugins/tls/qschannelbackend.dll" "${app}/tls/qschannelbackend.dll")
    file(WRITE "${app}/../config.cmake" "
set(OBJDUMP \"${objdump}\")
set(APP_DIR \"${app}\")
set(PROGRAMS \"${app}/mailer.exe;${app}/viewer.exe\")
set(DLL_DIRS \"${dll_dirs}\")
set(MINGW_LIB_DIR \"${mingw_lib}\")
set(QT_PLUGIN_DIR \"${sdk}/plugins\")
set(PLUGINS \"Qt6Gui.dll=platforms/qminimal.dll;Qt6Widgets.dll=styles/qwindowsvistastyle.dll;Qt6Network.dll=tls/qschannelbackend.dll\")
set(LIST_FILE \"${app}/../dlls.txt\")
")
    execute_process(COMMAND "${CMAKE_COMMAND}" -DCONFIG=${app}/../config.cmake
        -P "${SOURCE_DIR}/cmake/WindowsRuntimeDlls.cmake"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    set(${result_var} "${result}" PARENT_SCOPE)
    set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

# Every DLL found: exactly the imports followed through, and the plugin of Qt6Gui.
set(app "${WORK}/found/app")
run_case("${app}" "${sdk}/bin;${gcc_dir};${mingw_lib}" result output)
expect("result EQUAL 0" "the script failed: ${output}")
file(GLOB_RECURSE present RELATIVE "${app}" "${app}/*.dll")
list(SORT present CASE INSENSITIVE)
set(wanted libgcc_s_seh-1.dll libgio-2.0-0.dll libglib-2.0-0.dll libgmodule-2.0-0.dll
    libgobject-2.0-0.dll libstdc++-6.dll libwinpthread-1.dll platforms/qminimal.dll
    Qt6Core.dll Qt6Gui.dll zlib1.dll)
expect("present STREQUAL wanted" "the folder holds ${present}, not ${wanted}")
expect("NOT EXISTS \"${app}/styles\" AND NOT EXISTS \"${app}/tls\""
    "the emptied plugin folders stayed")
file(READ "${WORK}/found/dlls.txt" listed)
expect("listed MATCHES \"zlib1.dll: imported by [^\\n]*libgio-2.0-0.dll\""
    "the list does not say that GIO imports zlib1.dll:\n${listed}")
expect("output MATCHES \"Qt6Xml.dll leaves\"" "the build output does not name Qt6Xml.dll")

# A DLL found in none of the folders and not one of Windows' own stops the build.
run_case("${WORK}/missing/app" "${gcc_dir};${mingw_lib}" result output)
expect("NOT result EQUAL 0" "the script succeeded without GMime's DLLs")
expect("output MATCHES \"mailer.exe imports libgio-2.0-0.dll\""
    "the failure does not name the missing DLL: ${output}")

if(failures)
    message(FATAL_ERROR "FAILED:${failures}")
endif()
message("PASS")
