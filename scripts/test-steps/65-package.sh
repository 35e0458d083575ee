#!/usr/bin/env bash
# Builds the .deb with CPack, installs it with dpkg, checks that `tessavar`
# runs from PATH and that man finds its page, and removes the package again.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
started=$SECONDS
build=${TESSAVAR_PACKAGE_BUILD:-build/package}
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTESSAVAR_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"
rm -f "$build"/tessavar_*.deb
(cd "$build" && timeout 300 cpack -G DEB)
deb=$(ls "$build"/tessavar_*.deb)

remove() { timeout 120 $sudo dpkg -r tessavar >/dev/null || true; }
trap remove EXIT
remove
timeout 120 $sudo dpkg -i "$deb"
timeout 120 python3 -m unittest discover -s tests/package -p 'test_*.py' -v
echo "Package built, installed and checked: $((SECONDS - started)) s"
