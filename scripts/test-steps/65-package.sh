#!/usr/bin/env bash
# Builds the .deb with CPack, checks it with lintian (no error, no warning),
# installs it with dpkg, checks that `tessavar` runs from PATH and that man
# finds its pages, and removes the package again. A tessavar package that
# is installed already is the machine's: then the package is built and
# checked with lintian, and the installing part is skipped.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
started=$SECONDS
build=${TESSAVAR_PACKAGE_BUILD:-build/package}
# shellcheck source=scripts/lib/packages.sh
. scripts/lib/packages.sh

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTESSAVAR_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"
rm -f "$build"/tessavar_*.deb
(cd "$build" && timeout 300 cpack -G DEB)
deb=$(ls "$build"/tessavar_*.deb)

# lintian warns when run as root; as root, it checks a copy as nobody.
if [ "$(id -u)" -eq 0 ]; then
  copy=$(mktemp -d)
  chmod 755 "$copy"
  cp "$deb" "$copy/"
  (cd "$copy" && timeout 300 setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$copy" TMPDIR="$copy" \
    lintian --fail-on error,warning --display-info "${deb##*/}")
  rm -rf "$copy"
else
  timeout 300 lintian --fail-on error,warning --display-info "$deb"
fi
echo "lintian: no error, no warning"

if installed tessavar; then
  echo "SKIPPED installing the .deb: this machine has tessavar $(dpkg-query -W -f='${Version}' tessavar) installed, which the test leaves alone" >&2
  exit 0
fi
remove() { as_root timeout 120 dpkg --purge tessavar >/dev/null || true; }
trap remove EXIT
as_root timeout 120 dpkg -i "$deb"
timeout 120 python3 -m unittest discover -s tests/package -p 'test_*.py' -v
echo "Package built, checked, installed and tested: $((SECONDS - started)) s"
