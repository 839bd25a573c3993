# The Debian package (scripts/package runs cpack -G DEB). It holds what
# `cmake --install` puts under a prefix, with /usr as that prefix.

# Debian wants a copyright file and a changelog in /usr/share/doc/<package>
# (DD_DOC_DIR).
set(DD_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/package-doc/changelog.gz)
string(TIMESTAMP DD_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_SOURCE_DIR}/data/package/changelog.in
               ${CMAKE_BINARY_DIR}/package-doc/changelog @ONLY)
# gzip -n -9: no name or time stamp inside, so the same sources give the
# same package.
add_custom_command(OUTPUT ${DD_CHANGELOG_GZ}
  COMMAND gzip -n -9 -c ${CMAKE_BINARY_DIR}/package-doc/changelog > ${DD_CHANGELOG_GZ}
  DEPENDS ${CMAKE_BINARY_DIR}/package-doc/changelog
  VERBATIM)
add_custom_target(dd_package_doc ALL DEPENDS ${DD_CHANGELOG_GZ})
install(FILES ${CMAKE_SOURCE_DIR}/data/package/copyright ${DD_CHANGELOG_GZ} DESTINATION ${DD_DOC_DIR})

set(CPACK_PACKAGE_NAME ${DD_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "QZ7 Software")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "QZ7 DudodiRedur developers <dudodiredur@qz7software.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sticky notes with reminders for the desktop")
# CPack indents each line; "." marks the empty line between paragraphs.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Each note is a small skinned window with rich text that stays on the"
  "desktop where it was left. Notes are kept in one SQLite database that is"
  "backed up every day, and the program waits in the system tray with a"
  "small Control Panel."
  "."
  "It offers colour groups shown and hidden together, reminders (also by"
  "e-mail), search over all notes, a recycle bin, notes locked with a"
  "password, printing and global hotkeys.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, not linked, so dpkg-shlibdeps cannot see it: the
# SQLite driver plugin of QtSql.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_THREADS 2)
include(CPack)
