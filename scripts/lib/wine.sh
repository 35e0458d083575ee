# shellcheck shell=bash
# A throwaway Wine for the Windows test steps: Debian's wine64 with a fresh
# prefix in a folder of the step's own, nothing from the display or the home
# folder, and a clean-up that leaves nothing behind. Sourced by
# scripts/test-steps/50-windows.sh and 55-windows-package.sh.
#
#   wine_setup FOLDER   checks Wine is there and sets up the environment; sets
#                       $wine (the loader to run) and $wineserver
#   wine_create_prefix  creates the prefix and waits for its server to end
#   wine_cleanup        ends Wine's server and removes what it left in /tmp
#
# Wine itself runs without TMPDIR: Wine 10 makes its server folder under
# TMPDIR when it is set, and then aborts inside `unshare -rn`. Without it the
# server folder is /tmp/wine-XXXXXX/server-DEV-INODE, named after the prefix,
# and the runtime folder is XDG_RUNTIME_DIR's. $wine is a wrapper that drops
# TMPDIR, so a step may keep TMPDIR for its tests' own temporary folders.

wine_setup() {
  local folder=$1
  # Debian's wine64 package puts the loader and the server here.
  local loader=/usr/lib/wine/wine64
  wineserver=/usr/lib/wine/wineserver
  if [ ! -x "$loader" ] || [ ! -x "$wineserver" ]; then
    echo "Wine is missing: scripts/install-test-deps installs it" >&2
    exit 1
  fi
  mkdir -p "$folder"
  export WINEPREFIX=$folder/prefix
  export XDG_RUNTIME_DIR=$folder/runtime
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  wine=$folder/wine
  printf '#!/bin/sh\nunset TMPDIR\nexec %s "$@"\n' "$loader" >"$wine"
  chmod 755 "$wine"
  export WINEDEBUG=-all
  # No Mono or Gecko installers, and no menu entries or file associations in
  # the home folder.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  unset DISPLAY WAYLAND_DISPLAY
}

wine_server() { timeout 60 env -u TMPDIR "$wineserver" "$@" </dev/null; }

# Creating the prefix takes a while; it is done before the first test, and
# its server is waited for, so that the one the tests start runs in their
# network namespace, where their sockets must be.
wine_create_prefix() {
  local log=$WINEPREFIX.wineboot.log
  if ! timeout 300 unshare -rn "$wine" wineboot --init </dev/null >"$log" 2>&1 || ! wine_server -w; then
    cat "$log" >&2
    echo "could not create the Wine prefix" >&2
    exit 1
  fi
}

wine_cleanup() {
  wine_server -k 2>/dev/null || true
  wine_server -w 2>/dev/null || true
  local id dir
  if [ -d "$WINEPREFIX" ]; then
    id=$(stat -c %D "$WINEPREFIX")-$(printf '%x' "$(stat -c %i "$WINEPREFIX")")
    for dir in /tmp/wine-*/server-"$id"; do
      if [ -d "$dir" ]; then rm -rf "${dir%/server-*}"; fi
    done
  fi
}
