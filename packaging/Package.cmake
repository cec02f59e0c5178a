# The Debian package, built from the build folder with
#   cpack -G DEB
# It holds what `cmake --install` puts under /usr, the man pages and the
# changelog compressed as Debian wants them, and depends on the libraries
# the executable links (found by dpkg-shlibdeps) and on what it only loads
# or starts at run time: Qt's SVG plugins for its pictures, Qt's Russian
# translations for its standard dialogs, and xdg-open for the read-me.
# It recommends Qt's Wayland plugin: in a Wayland session the program then
# runs natively, drawn sharp at any scale (through XWayland a scaled output
# shows it enlarged and blurred), and Qt does not warn at every start that
# the plugin is missing. Without it the program runs through XWayland.

set(KARMOLA_PACKAGE_MAINTAINER "Karmola team <karmola@example.org>" CACHE STRING
  "Maintainer of the Debian package")

# The package's copyright and changelog lie beside the read-me.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME karmola)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Karmola team")
set(CPACK_PACKAGE_CONTACT ${KARMOLA_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "outline editor with a Russian user interface")
set(CPACK_PACKAGE_DESCRIPTION
  "Karmola edits outlines: ordered trees of one-line text nodes, shown in a
tree view. Nodes are added, renamed in place, deleted with their sub-trees,
moved up, down, a level up or a level down under a chosen sibling, and whole
branches are expanded or collapsed. An outline is saved as a plain text file
with one line per node and leading tabs for its depth, and is printed as
indented lines under a title. Files in the Windows-1251 code page open and
save back byte for byte.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME karmola)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${KARMOLA_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, qt6-translations-l10n, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Puts the package's paths into the man pages, compresses them and adds the
# changelog in the package's tree.
set(CPACK_KARMOLA_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog)
set(CPACK_KARMOLA_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_KARMOLA_MANDIR ${CMAKE_INSTALL_MANDIR})
# The man pages name the read-me by its full path for the build's prefix;
# the package's is /usr.
set(CPACK_KARMOLA_README ${CMAKE_INSTALL_FULL_DOCDIR}/readme.txt)
set(CPACK_KARMOLA_PACKAGE_README ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}/readme.txt)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/Compress.cmake)

include(CPack)
