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
# The tests' helper that holds Esc down in another window.
press_escape=build/windows/press_escape.exe
x86_64-w64-mingw32-g++ -std=c++17 -Wall -Wextra -Werror -O2 -static -o "$press_escape" \
  tests/e2e/windows/press_escape.cpp
# The one that puts the TLS tests' CA into the prefix's own root store.
trust_root=build/windows/trust_root.exe
x86_64-w64-mingw32-g++ -std=c++17 -Wall -Wextra -Werror -O2 -static -o "$trust_root" \
  tests/platform/windows/trust_root.cpp -lcrypt32
# The one that runs tessavar.exe in a console and reads the screen back.
console_screen=build/windows/console_screen.exe
x86_64-w64-mingw32-g++ -std=c++17 -Wall -Wextra -Werror -O2 -static -municode -o "$console_screen" \
  tests/e2e/windows/console_screen.cpp
# The editor that post's tests run at the console.
stand_in_editor=build/windows/stand_in_editor.exe
x86_64-w64-mingw32-g++ -std=c++17 -Wall -Wextra -Werror -O2 -static -o "$stand_in_editor" \
  tests/e2e/windows/stand_in_editor.cpp

# The Windows calls come from Windows itself, and the C++ runtime is linked
# in: the program imports from system DLLs only. An import line starts with
# the address and ends with the name; binutils 2.44 added a column between.
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | awk '
  /DLL Name:/ { dll = toupper($3); print dll; next }
  /^[[:space:]]*$/ { dll = ""; next }
  dll != "" && NF >= 3 && $1 ~ /^[0-9a-f]+$/ { print dll ":" $NF }')
for wanted in KERNEL32.DLL:PeekConsoleInputW USER32.DLL:wsprintfA WS2_32.DLL:WSAStartup \
  WS2_32.DLL:WSACleanup WS2_32.DLL:connect WS2_32.DLL:send WS2_32.DLL:recv WS2_32.DLL:getaddrinfo; do
  grep -qx "$wanted" <<<"$imports" || { echo "$exe does not import $wanted" >&2; exit 1; }
done
if grep -v -x -E 'KERNEL32\.DLL|MSVCRT\.DLL|USER32\.DLL|WSOCK32\.DLL|WS2_32\.DLL|SECUR32\.DLL|CRYPT32\.DLL' <<<"$imports" | grep -v ':'; then
  echo "$exe needs DLLs beyond the system's (listed above)" >&2
  exit 1
fi

# shellcheck source=scripts/lib/wine.sh
. scripts/lib/wine.sh
# The prefix, Wine's runtime folder and the tests' own temporary folders all
# live in one folder, removed at the end.
scratch=$(mktemp -d)
export TMPDIR=$scratch
wine_setup "$scratch"
# Wine takes its code pages from the Unix locale: ja_JP.UTF-8 gives 932 for
# ANSI, OEM and the console; en_US.UTF-8, which the console test uses for a
# Windows that is not Japanese, 1252 and 437. The locales are generated here,
# not installed.
mkdir "$scratch/locale"
localedef -i ja_JP -f UTF-8 "$scratch/locale/ja_JP.UTF-8"
localedef -i en_US -f UTF-8 "$scratch/locale/en_US.UTF-8"
export LOCPATH=$scratch/locale
# (This shell itself does not load it, and would say so.)
export LC_ALL=ja_JP.UTF-8 2>/dev/null
cleanup() {
  wine_cleanup
  rm -rf "$scratch"
}
trap cleanup EXIT
wine_create_prefix
echo "Wine prefix ready after $((SECONDS - started)) s"

# Wine's console needs a display; its screen is read back as text. The
# wineserver ends before the display does.
TESSAVAR_PRESS_ESCAPE=$(realpath "$press_escape")
TESSAVAR_CONSOLE_SCREEN=$(realpath "$console_screen")
TESSAVAR_TRUST_ROOT=$(realpath "$trust_root")
TESSAVAR_STAND_IN_EDITOR=$(realpath "$stand_in_editor")
export TESSAVAR_WINE=$wine TESSAVAR_WINESERVER=$wineserver TESSAVAR_PRESS_ESCAPE TESSAVAR_CONSOLE_SCREEN \
  TESSAVAR_TRUST_ROOT TESSAVAR_STAND_IN_EDITOR
# shellcheck disable=SC2016 # expanded by the inner shell
timeout 1200 xvfb-run -a bash -c 'status=0; tests/e2e/run "$@" || status=$?
  timeout 60 env -u TMPDIR "$0" -k; timeout 60 env -u TMPDIR "$0" -w; exit $status' "$wineserver" "$exe" "$@"
echo "Windows build and suite under Wine: $((SECONDS - started)) s"
