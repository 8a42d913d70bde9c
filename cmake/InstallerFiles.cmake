# cmake -DAPP_DIR=<folder> -DOUT=<file.nsh> -P InstallerFiles.cmake
#
# Writes the uninstaller's part of installer.nsi: one Delete for every file of the
# application folder that the installer packs, then one RMDir for every folder, the
# deepest first, so that uninstalling removes exactly what was installed and nothing
# a user put beside it.
cmake_minimum_required(VERSION 3.25)

# An NSIS string in double quotes: "$" starts a variable, "$\"" is a quote.
function(nsis_path relative out)
    string(REPLACE "/" "\\" path "${relative}")
    string(REPLACE "$" "$$" path "${path}")
    string(REPLACE "\"" "$\\\"" path "${path}")
    set(${out} "\"$INSTDIR\\${path}\"" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${APP_DIR}" "${APP_DIR}/*")
file(GLOB_RECURSE folders LIST_DIRECTORIES true RELATIVE "${APP_DIR}" "${APP_DIR}/*")
list(REMOVE_ITEM folders ${files})
list(SORT files)
list(SORT folders ORDER DESCENDING)

set(text "; Made by cmake/InstallerFiles.cmake from ${APP_DIR}\n")
foreach(file IN LISTS files)
    nsis_path("${file}" path)
    string(APPEND text "Delete ${path}\n")
endforeach()
foreach(folder IN LISTS folders)
    nsis_path("${folder}" path)
    string(APPEND text "RMDir ${path}\n")
endforeach()
file(WRITE "${OUT}" "${text}")
