#!/usr/bin/env bash
# Cross-builds tessavar.exe with mingw-w64 and runs the end-to-end suite
# against it under Wine, with a throwaway Wine prefix, in the Japanese locale
# of the users' machines (ANSI and OEM code page 932), on a private X display
# for Wine's console. An argument picks test files, as for tests/e2e/run.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
jobs=$(nproc 2>/dev/null || echo 2)
started=$SECONDS

cmake -S . -B build/windows --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DBUILD_TESTING=OFF -DTESSAVAR_WERROR=ON >/dev/null
cmake --build build/windows -j "$jobs"
exe=build/windows/tessavar.exe
# The tests' helper that holds Esc down for the Windows build.
press_escape=build/windows/press_escape.exe
x86_64-w64-mingw32-g++ -std=c++17 -Wall -Wextra -Werror -O2 -static -o "$press_escape" \
  tests/e2e/windows/press_escape.cpp
# The one that runs tessavar.exe in a console and reads the screen back.
console_screen=build/windows/console_screen.exe
x86_64-w64-mingw32-g++ -std=c++17 -Wall -Wextra -Werror -O2 -static -municode -o "$console_screen" \
  tests/e2e/windows/console_screen.cpp

# The Windows calls come from Windows itself, and the C++ runtime is linked
# in: the program imports from system DLLs only. An import line starts with
# the address and ends with the name; binutils 2.44 added a column between.
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | awk '
  /DLL Name:/ { dll = toupper($3); print dll; next }
  /^[[:space:]]*$/ { dll = ""; next }
  dll != "" && NF >= 3 && $1 ~ /^[0-9a-f]+$/ { print dll ":" $NF }')
for wanted in USER32.DLL:GetAsyncKeyState USER32.DLL:wsprintfA WSOCK32.DLL:WSAStartup \
  WSOCK32.DLL:WSACleanup WSOCK32.DLL:connect WSOCK32.DLL:send WSOCK32.DLL:recv; do
  grep -qx "$wanted" <<<"$imports" || { echo "$exe does not import $wanted" >&2; exit 1; }
done
if grep -v -x -E 'KERNEL32\.DLL|MSVCRT\.DLL|USER32\.DLL|WSOCK32\.DLL|WS2_32\.DLL' <<<"$imports" | grep -v ':'; then
  echo "$exe needs DLLs beyond the system's (listed above)" >&2
  exit 1
fi

# Debian's wine64 package puts the loader and the server here.
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
if [ ! -x "$wine" ] || [ ! -x "$wineserver" ]; then
  echo "Wine is missing: scripts/install-test-deps installs it" >&2
  exit 1
fi
# The prefix, Wine's runtime folder and the tests' own temporary folders all
# live in one folder, removed at the end. Wine itself runs without TMPDIR:
# Wine 10 then makes its server folder under TMPDIR and aborts inside
# `unshare -rn`; it takes XDG_RUNTIME_DIR's instead.
scratch=$(mktemp -d)
export TMPDIR=$scratch
export XDG_RUNTIME_DIR=$scratch/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
printf '#!/bin/sh\nunset TMPDIR\nexec %s "$@"\n' "$wine" >"$scratch/wine"
chmod 755 "$scratch/wine"
wine=$scratch/wine
export WINEPREFIX=$scratch/prefix
export WINEDEBUG=-all
# Wine takes its code pages from the Unix locale: ja_JP.UTF-8 gives 932 for
# ANSI, OEM and the console. The locale is generated here, not installed.
mkdir "$scratch/locale"
localedef -i ja_JP -f UTF-8 "$scratch/locale/ja_JP.UTF-8"
export LOCPATH=$scratch/locale
export LC_ALL=ja_JP.UTF-8
# No Mono or Gecko installers, and no menu entries or file associations in
# the home folder.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  timeout 60 env -u TMPDIR "$wineserver" -k </dev/null 2>/dev/null || true
  timeout 60 env -u TMPDIR "$wineserver" -w </dev/null 2>/dev/null || true
  # Without TMPDIR, Wine's server folder is /tmp/wine-XXXXXX/server-DEV-INODE,
  # named after the prefix.
  local id dir
  if [ -d "$WINEPREFIX" ]; then
    id=$(stat -c %D "$WINEPREFIX")-$(printf '%x' "$(stat -c %i "$WINEPREFIX")")
    for dir in /tmp/wine-*/server-"$id"; do
      if [ -d "$dir" ]; then rm -rf "${dir%/server-*}"; fi
    done
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# Creating the prefix takes a while; do it before the first test, and wait
# until its wineserver has ended, so that the one the tests start runs in
# their network namespace, where their sockets must be.
if ! timeout 300 unshare -rn "$wine" wineboot --init </dev/null >"$scratch/wineboot.log" 2>&1 ||
  ! timeout 60 env -u TMPDIR "$wineserver" -w </dev/null; then
  cat "$scratch/wineboot.log" >&2
  echo "could not create the Wine prefix" >&2
  exit 1
fi
echo "Wine prefix ready after $((SECONDS - started)) s"

# Wine's console needs a display; its screen is read back as text. The
# wineserver ends before the display does.
export TESSAVAR_WINE=$wine TESSAVAR_PRESS_ESCAPE=$(realpath "$press_escape")
export TESSAVAR_CONSOLE_SCREEN=$(realpath "$console_screen")
timeout 1200 xvfb-run -a bash -c 'status=0; tests/e2e/run "$@" || status=$?
  timeout 60 "$0" -k; timeout 60 "$0" -w; exit $status' "$wineserver" "$exe" "$@"
echo "Windows build and suite under Wine: $((SECONDS - started)) s"
