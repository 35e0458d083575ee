#!/usr/bin/env bash
# Runs the reader against a real news server: starts INN on loopback with its
# sample groups (scripts/local-news-server), runs tests/real_server against
# the built binary, and stops the server again, also when the suite fails.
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

stop() { timeout 120 scripts/local-news-server stop || true; }
trap stop EXIT
timeout 600 scripts/local-news-server start
echo "News server ready after $((SECONDS - started)) s"

# Debian's own Python 3.11 still has nntplib, the second client.
TESSAVAR_BINARY=$(realpath "$binary") timeout 900 /usr/bin/python3 -m unittest discover \
  -s tests/real_server -p 'test_*.py' -v
echo "Real news server suite: $((SECONDS - started)) s"
