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
