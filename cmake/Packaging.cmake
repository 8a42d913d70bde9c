# `cmake --build --preset default --target package` makes parcelwick_<version>_<arch>.deb
# from the install rules. Its library dependencies are read from the binaries
# (dpkg-shlibdeps, from dpkg-dev).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME parcelwick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Quorvane)
set(CPACK_PACKAGE_CONTACT "Parcelwick maintainers <support@parcelwick.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "send files by e-mail as one archive")
# One line each in the package's description; Debian wants them shorter than 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Parcelwick gathers files and e-mail addresses, packs every file into one"
    "archive and opens one new, unsent message per recipient in the mail program"
    "(Thunderbird, Evolution or KMail, or draft message files), with the archive"
    "attached. Files come from the file manager's context menu, by drag and drop"
    "or from a dialog.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The package, and the folder CPack stages it in, go into the build folder.
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# xdg-open shows the drafts and the example files, xdg-mime names the default mail program.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "thunderbird | evolution | kmail")

include(CPack)
