#!/usr/bin/env bash
# Builds the .deb of the default preset's build and checks it: lintian on
# the package, desktop-file-validate and appstreamcli on what it installs.
# Run by .ci/run after the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
corvatel_install_missing "${corvatel_package_tools[@]}"
build=build/default
rm -f "$build"/corvatel-edit_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/corvatel-edit_*.deb)
echo "lintian $deb" >&2
# One run: it fails on errors, and its pedantic and informational tags are
# read too. The package must not have these either: a program built without
# the distribution's hardening, or with sections that only name its compiler.
if ! tags=$(lintian --fail-on error --pedantic -I "$deb"); then
  echo "$tags" >&2
  exit 1
fi
refused=$(grep -E ': (hardening-no-bindnow|hardening-no-fortify-functions|binary-has-unneeded-section)( |$)' \
  <<<"$tags" || true)
if [ -n "$refused" ]; then
  echo "$refused" >&2
  echo "check-package: the package is not built as the distribution builds its programs" >&2
  exit 1
fi
# wine runs the Windows programs that Run EXE starts.
dpkg-deb -f "$deb" Suggests | grep -qw wine || {
  echo "check-package: the package does not suggest wine" >&2
  exit 1
}

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/corvatel-edit.desktop"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml
