#!/usr/bin/env bash
# The benchmark harness in its quick mode: small data, one run of each
# client. It asserts nothing about speed, only that the limit client,
# nntplib and Net::NNTP wrote exactly the lines the reader wrote, and, where
# Wine and mingw-w64 are installed, that tessavar.exe and the Windows limit
# client under Wine did too, so that the harness keeps working. The terminal
# benchmark runs small as well, checking that its converted output is what
# iconv makes of the unchanged one, and the TLS benchmark runs once.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
started=$SECONDS
bench/run --quick --platforms linux,windows --build-dir build/bench-quick --out build/bench-quick/results
bench/terminal --groups 3000 --runs 1 --no-build --tessavar build/bench-quick/tessavar
# The TLS benchmark against the private INN, once, through the relay: over
# TLS the reader writes the lines it writes over plain TCP.
bench/run --tls --quick --rtt 10 --no-build --build-dir build/bench-quick --out build/bench-quick/results
echo "Benchmark harness, quick mode: $((SECONDS - started)) s"
