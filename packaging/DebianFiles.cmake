# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack while it stages the .deb (CPACK_INSTALL_SCRIPTS): the files only the package
# carries: Debian's copyright file and changelog in /usr/share/doc/kx470, and lintian's
# overrides. CPack stages through DESTDIR, which file(INSTALL) puts in front of a destination.
if(NOT DEFINED ENV{DESTDIR})
  message(FATAL_ERROR "DebianFiles.cmake is run by CPack, which sets DESTDIR to its staging folder")
endif()
set(prefix ${CPACK_PACKAGING_INSTALL_PREFIX})
set(mode FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(INSTALL ${CPACK_KX470_DEBIAN_DOCS} DESTINATION "${prefix}/share/doc/${CPACK_PACKAGE_NAME}" ${mode})
file(INSTALL ${CPACK_KX470_LINTIAN_OVERRIDES} DESTINATION "${prefix}/share/lintian/overrides"
     RENAME ${CPACK_PACKAGE_NAME} ${mode})
