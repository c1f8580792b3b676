#!/usr/bin/env bash
# Builds Kestrin and runs every test: the unit and end-to-end tests in a
# normal build, again under AddressSanitizer and UndefinedBehaviorSanitizer,
# and the fuzz target for a bounded time.
#
#   KESTRIN_FUZZ_SECONDS  how long the fuzzer runs (default 60; 0 skips it)
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
fuzz_seconds="${KESTRIN_FUZZ_SECONDS:-60}"

"$root/scripts/setup.sh" || exit 1

# Every test counts: each ctest test, each build and each fuzz run.
passed=0
failed=0
counted=""  # set by run_ctest when it has counted its tests itself
step() {  # step NAME COMMAND...: runs a step and counts it
  local name="$1"; shift
  echo "=== $name"
  counted=""
  if "$@"; then
    [[ -n "$counted" ]] || passed=$((passed + 1))
  else
    echo "*** $name FAILED"
    [[ -n "$counted" ]] || failed=$((failed + 1))
  fi
}

build() {  # build DIR CMAKE-OPTIONS...
  local dir="$1"; shift
  mkdir -p "$dir"
  cmake -S "$root" -B "$dir" "$@" >"$dir/configure.log" 2>&1 || { cat "$dir/configure.log"; return 1; }
  cmake --build "$dir" -j"$jobs" >"$dir/build.log" 2>&1 || { tail -60 "$dir/build.log"; return 1; }
}

run_ctest() {  # run_ctest DIR [ctest options]
  local dir="$1"; shift
  local log="$dir/ctest.log" status
  (cd "$dir" && ctest --output-on-failure --timeout 300 -j"$jobs" "$@") 2>&1 | tee "$log"
  status="${PIPESTATUS[0]}"
  # "100% tests passed, 0 tests failed out of 363"
  local summary
  summary="$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)"
  if [[ "$summary" =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
    failed=$((failed + BASH_REMATCH[1]))
    passed=$((passed + BASH_REMATCH[2] - BASH_REMATCH[1]))
    counted=yes
  fi
  return "$status"
}

# The normal build leaves the program at build/kestrin.
step "build" build "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
step "unit and end-to-end tests" run_ctest "$root/build"

step "sanitizer build" build "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DKESTRIN_SANITIZE=ON -DKESTRIN_BENCH=OFF
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
sanitized_unit() { ASAN_OPTIONS=detect_leaks=1 run_ctest "$root/build-asan" -L unit; }
# ncurses keeps some memory until exit on purpose, so leak checks stay off
# for the whole program; every other ASan and UBSan check is on.
sanitized_e2e() { ASAN_OPTIONS=detect_leaks=0 run_ctest "$root/build-asan" -L e2e; }
step "unit tests under ASan/UBSan" sanitized_unit
step "end-to-end tests under ASan/UBSan" sanitized_e2e

if [[ "$fuzz_seconds" != 0 ]]; then
  fuzz_dir="$root/build-fuzz"
  fuzz_build() {
    CC=clang CXX=clang++ build "$fuzz_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DKESTRIN_FUZZ=ON -DKESTRIN_SANITIZE=ON -DKESTRIN_TESTS=OFF -DKESTRIN_BENCH=OFF
  }
  step "fuzz build" fuzz_build
  for fuzzer in "$fuzz_dir"/*_fuzz; do
    [[ -f "$fuzzer" && -x "$fuzzer" ]] || continue
    corpus="$fuzz_dir/corpus/$(basename "$fuzzer")"
    mkdir -p "$corpus"
    cp "$root"/demo/*.bas "$corpus"/ 2>/dev/null || true
    fuzz_run() {  # the fuzzer's chatter goes to a log; its end is shown
      local log="$fuzz_dir/$(basename "$fuzzer").log"
      if "$fuzzer" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=4096 \
          -print_final_stats=1 "$corpus" >"$log" 2>&1; then
        grep -E '^(stat::number_of_executed_units|Done)' "$log" || true
      else
        tail -60 "$log"
        return 1
      fi
    }
    step "fuzz $(basename "$fuzzer") for ${fuzz_seconds}s" fuzz_run
  done
fi

echo
echo "tests: $passed passed, $failed failed"
[[ "$failed" == 0 ]]
