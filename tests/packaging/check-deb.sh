#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# check-deb.sh BUILD_DIR PACKAGING_DIR: builds the .deb from BUILD_DIR with CPack into a folder of its own,
# checks that it holds what the install rules put into it, and runs lintian on it, which must
# report no error (its warnings and notes are shown).
set -u
build=$1
packaging=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

if ! (cd "$build" && cpack -G DEB -B "$out") >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log"
  exit 1
fi
set -- "$out"/kx470_*.deb
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
  echo "cpack made no single kx470_*.deb:"
  ls "$out"
  exit 1
fi
deb=$1
status=0

contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
for path in \
  ./usr/bin/kx470 ./usr/bin/kx470-cli ./usr/bin/kx470-demo ./usr/bin/kx470-view \
  ./usr/lib/udev/rules.d/60-kx470.rules ./usr/lib/systemd/system/kx470-watch@.service \
  ./usr/share/applications/kx470.desktop ./usr/share/applications/kx470-view.desktop \
  ./usr/share/icons/hicolor/scalable/apps/kx470.svg \
  ./usr/share/man/man1/kx470.1.gz ./usr/share/man/man1/kx470-cli.1.gz \
  ./usr/share/man/man1/kx470-view.1.gz ./usr/share/man/man1/kx470-demo.1.gz \
  ./usr/share/bash-completion/completions/kx470-cli \
  ./usr/share/metainfo/io.github.kx470.kx470.metainfo.xml \
  ./usr/share/doc/kx470/copyright ./usr/share/doc/kx470/changelog.Debian.gz; do
  if ! printf '%s\n' "$contents" | grep -qx -- "$path"; then
    echo "missing from $(basename "$deb"): $path"
    status=1
  fi
done

# The changelog inside is the one of this version.
version=$(dpkg-deb -f "$deb" Version)
mkdir "$out/tree" && dpkg-deb -x "$deb" "$out/tree"
entry=$(gzip -dc "$out/tree/usr/share/doc/kx470/changelog.Debian.gz" | head -n 1)
case $entry in
  "kx470 ($version) "*) ;;
  *) echo "the changelog's newest entry is '$entry', the package is version $version"; status=1 ;;
esac

# The watch service runs the kx470-cli of the package, and the package creates its user
# (postinst) once the preinst found no account of that name that is not a system account.
if ! grep -qx 'ExecStart=/usr/bin/kx470-cli watch --into %f $KX470_WATCH_OPTIONS' \
  "$out/tree/usr/lib/systemd/system/kx470-watch@.service"; then
  echo "the packaged kx470-watch@.service does not run /usr/bin/kx470-cli watch"
  status=1
fi
mkdir "$out/control" && dpkg-deb -e "$deb" "$out/control"
for script in preinst postinst postrm; do
  if ! cmp -s "$out/control/$script" "$packaging/$script"; then
    echo "the package's $script is not packaging/$script"
    status=1
  fi
done
case $(dpkg-deb -f "$deb" Depends) in
  *adduser*) ;;
  *) echo "the package does not depend on adduser, which its postinst runs"; status=1 ;;
esac

echo "lintian $(basename "$deb"):"
lintian --fail-on error --display-info --show-overrides "$deb" >"$out/lintian.log" 2>&1 || status=1
grep -v '^running with root privileges' "$out/lintian.log"
exit $status
