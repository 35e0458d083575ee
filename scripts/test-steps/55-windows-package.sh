#!/usr/bin/env bash
# Builds the Windows packages with CPack from the cross build, a ZIP and an
# NSIS installer, checks the ZIP's contents, and under Wine installs the
# installer silently, runs the installed reader and its Start-menu entry
# against the scripted server, uninstalls silently and checks that nothing of
# it is left (tests/package/windows/). Its own build folder and Wine prefix,
# both under build/windows-package.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
started=$SECONDS
build=build/windows-package

cmake -S . -B "$build" --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTESSAVAR_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"
rm -f "$build"/tessavar-*-win64.zip "$build"/tessavar-*-win64.exe
(cd "$build" && timeout 300 cpack)
zip=$(ls "$build"/tessavar-*-win64.zip)
installer=$(ls "$build"/tessavar-*-win64.exe)
run_shortcut=$build/run_shortcut.exe
x86_64-w64-mingw32-g++ -std=c++17 -municode -Wall -Wextra -Wpedantic -Werror -O2 -static -o "$run_shortcut" \
  tests/package/windows/run_shortcut.cpp -lole32 -luuid

# A fresh prefix for each run.
# shellcheck source=scripts/lib/wine.sh
. scripts/lib/wine.sh
unset TMPDIR
wine_setup "$root/$build/wine"
cleanup() {
  wine_cleanup
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
cleanup
wine_create_prefix
echo "Packages built and Wine prefix ready after $((SECONDS - started)) s"

TESSAVAR_WINE=$wine TESSAVAR_WINESERVER=$wineserver TESSAVAR_ZIP=$(realpath "$zip") \
  TESSAVAR_INSTALLER=$(realpath "$installer") TESSAVAR_RUN_SHORTCUT=$(realpath "$run_shortcut") \
  timeout 600 unshare -rn bash -c 'ip link set lo up && exec python3 -m unittest discover -s tests/package/windows -v' </dev/null
echo "Windows packages built, installed, used and uninstalled under Wine: $((SECONDS - started)) s"
