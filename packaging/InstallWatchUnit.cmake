# SPDX-License-Identifier: GPL-3.0-or-later
# Run at install time (cmake --install and CPack alike), when the prefix is known: the watch
# service template with the installed kx470-cli's path, into the prefix's systemd unit folder
# (/usr/lib/systemd/system from the .deb, /usr/local/lib/systemd/system by hand; systemd reads
# both). file(INSTALL) puts DESTDIR in front and records the file in the install manifest.
set(KX470_CLI_PATH "${CMAKE_INSTALL_PREFIX}/${KX470_INSTALL_BINDIR}/kx470-cli")
configure_file("${KX470_WATCH_UNIT_IN}" "${KX470_WATCH_UNIT_STAGE}/kx470-watch@.service" @ONLY)
file(INSTALL "${KX470_WATCH_UNIT_STAGE}/kx470-watch@.service"
     DESTINATION "${CMAKE_INSTALL_PREFIX}/${KX470_SYSTEMD_UNIT_DIR}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
