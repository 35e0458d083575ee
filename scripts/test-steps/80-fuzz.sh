#!/usr/bin/env bash
# Fuzzing and fault tests. Builds the libFuzzer targets of fuzz/ (the
# server, the shell, and the reading view's header words, bodies and MIME
# structure) with
# clang under AddressSanitizer and UndefinedBehaviorSanitizer into
# build/fuzz, replays their saved inputs, runs each for a bounded time from a
# copy of its seed corpus (FUZZ_SECONDS, 75 by default), then runs the
# torture test and the client-fault test, and the same two over TLS, in the
# same build and the
# hostile-size test in a plain one
# (build/fuzz-plain). A crash, a sanitizer report, a leak, an input that runs
# longer than 10 s or a failed check fails the step; whatever a target found
# is left in build/fuzz/findings/ to be fixed and kept in
# fuzz/regressions/<target>/.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
jobs=$(nproc 2>/dev/null || echo 2)
seconds=${FUZZ_SECONDS:-75}
started=$SECONDS

cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSAVAR_SANITIZE=ON -DTESSAVAR_FUZZ=ON -DTESSAVAR_WERROR=ON \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build build/fuzz -j "$jobs" --target fuzz_server fuzz_shell fuzz_view_header_words fuzz_view_body fuzz_view_mime \
  replay_server replay_shell replay_view_header_words replay_view_body replay_view_mime torture_tests \
  fuzz_subject_replies replay_subject_replies fuzz_newsrc fuzz_thread replay_newsrc replay_thread \
  client_fault_tests tls_torture_tests tls_fault_wrapped_tests
cmake -S . -B build/fuzz-plain -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSAVAR_WERROR=ON >/dev/null
cmake --build build/fuzz-plain -j "$jobs" --target hostile_sizes_tests
echo "fuzz builds ready after $((SECONDS - started)) s"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

ctest --test-dir build/fuzz --output-on-failure -L fuzz

findings=build/fuzz/findings
mkdir -p "$findings"
# The shell target's private folders; one killed by a finding leaves its own.
export TMPDIR=$root/build/fuzz/tmp
rm -rf "$TMPDIR"
mkdir -p "$TMPDIR"
# The newsrc parser and the thread builder are small pure units: a short
# run (NEWSRC_FUZZ_SECONDS, 20 by default) covers them.
for target in server shell view_header_words view_body view_mime subject_replies newsrc thread; do
  case $target in
  newsrc | thread) target_seconds=${NEWSRC_FUZZ_SECONDS:-20} ;;
  *) target_seconds=$seconds ;;
  esac
  corpus=build/fuzz/corpus/$target
  rm -rf "$corpus"
  mkdir -p "$corpus"
  cp fuzz/corpus/$target/* "$corpus"/
  log=build/fuzz/fuzz_$target.log
  echo "== fuzz_$target for $target_seconds s"
  if ! build/fuzz/fuzz/fuzz_$target -max_total_time="$target_seconds" -timeout=10 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$findings/$target-" \
    "$corpus" >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "fuzz_$target found a problem; the input is in $findings/" >&2
    exit 1
  fi
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec)|^Done' "$log" || true
done

# In a network namespace of their own, as CTest runs them.
tests/support/private-network build/fuzz/tests/torture_tests
tests/support/private-network build/fuzz/tests/client_fault_tests
tests/support/private-network build/fuzz/tests/tls_torture_tests
tests/support/private-network build/fuzz/tests/tls_fault_wrapped_tests
tests/support/private-network build/fuzz-plain/tests/hostile_sizes_tests
echo "fuzzing and fault tests: $((SECONDS - started)) s"
