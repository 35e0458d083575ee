#!/usr/bin/env bash
# Runs the reader against a real news server: Debian's INN with its sample
# groups, started privately by scripts/private-news-server (namespaces of
# its own, nothing of the machine's INN touched), and tests/real_server
# against the built binary in the same network namespace.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
started=$SECONDS

# The binary that scripts/test has built and tested, unless one is named.
binary=${TESSAVAR_BINARY:-build/test/tessavar}
if [ ! -x "$binary" ]; then
  cmake -S . -B build/real-server -DBUILD_TESTING=OFF -DTESSAVAR_WERROR=ON >/dev/null
  cmake --build build/real-server -j "$(nproc 2>/dev/null || echo 2)"
  binary=build/real-server/tessavar
fi

# nntplib, the second client, comes with Debian's Python up to 3.12 and as
# python3-standard-nntplib after.
timeout 1200 scripts/private-news-server -- env TESSAVAR_BINARY="$(realpath "$binary")" \
  /usr/bin/python3 -m unittest discover -s tests/real_server -p 'test_*.py' -v
echo "Real news server suite: $((SECONDS - started)) s"

# The Windows build against the same server under Wine: TLS through
# Schannel, the login, and the reading view with COMPRESS, plain and over
# TLS. Wine's prefix is a fresh one of this step, and the test CA goes into
# that prefix's own root store (trust_root.exe), never into the machine's.
if [ -x /usr/lib/wine/wine64 ] && command -v x86_64-w64-mingw32-g++ >/dev/null; then
  cmake -S . -B build/windows --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DBUILD_TESTING=OFF -DTESSAVAR_WERROR=ON >/dev/null
  cmake --build build/windows -j "$(nproc 2>/dev/null || echo 2)"
  x86_64-w64-mingw32-g++ -std=c++17 -Wall -Wextra -Werror -O2 -static -o build/windows/trust_root.exe \
    tests/platform/windows/trust_root.cpp -lcrypt32
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  mkdir "$scratch/locale"
  localedef -i ja_JP -f UTF-8 "$scratch/locale/ja_JP.UTF-8"
  # shellcheck disable=SC2016 # expanded by the inner shell
  timeout 1200 scripts/private-news-server -- env SCRATCH="$scratch" LOCPATH="$scratch/locale" \
    TESSAVAR_BINARY="$(realpath build/windows/tessavar.exe)" TRUST_ROOT="$(realpath build/windows/trust_root.exe)" \
    bash -c 'set -euo pipefail
      . scripts/lib/wine.sh
      export TMPDIR=$SCRATCH
      wine_setup "$SCRATCH/wine"
      export LC_ALL=ja_JP.UTF-8 2>/dev/null
      trap wine_cleanup EXIT
      env -u TMPDIR "$wine" wineboot --init </dev/null >"$SCRATCH/wineboot.log" 2>&1 || { cat "$SCRATCH/wineboot.log"; exit 1; }
      # Schannel under Wine 10 refuses the test CA'"'"'s chain; the suite
      # shows the Windows build under Wine 8.
      case $("$wine" --version) in
        wine-8.*) ;;
        *) echo "SKIPPED: the Windows build against INN over TLS: Schannel under $("$wine" --version) refuses the test CA"
           exit 0 ;;
      esac
      # Exit status 3: this Wine trusts no CA added to the prefix (some
      # versions keep to the host'"'"'s roots); the suite cannot run there.
      status=0
      "$wine" "$TRUST_ROOT" "Z:$TESSAVAR_NEWS_CA" || status=$?
      if [ "$status" -eq 3 ]; then
        echo "SKIPPED: the Windows build against INN over TLS: Wine does not trust the test CA in its prefix"
        exit 0
      fi
      [ "$status" -eq 0 ]
      TESSAVAR_WINE=$wine /usr/bin/python3 -m unittest discover -s tests/real_server -p "test_[tv]*.py" -v'
  echo "Real news server suite under Wine (TLS and login): $((SECONDS - started)) s"
fi
