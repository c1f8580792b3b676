#!/usr/bin/env bash
# Builds Kestrin and runs every test: the unit and end-to-end tests in a
# normal build, again under AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer, the check of the manual page, a packager's
# build with its install and Debian package, and the fuzz targets side by
# side for a bounded time.
#
# It prints one line per step, then the failed steps, the count of steps
# and, last, the count of tests (each ctest test):
#   steps: N ok, N failed
#   tests: N passed, N failed, N skipped
# The full output of every step goes to a log under build/logs/ that its
# line names.
#
#   KESTRIN_FUZZ_SECONDS  how long the fuzzers run (default 60; 0 skips them)
#   KESTRIN_JOBS          parallel build and test jobs (default: every core);
#                         the end-to-end tests, which mostly wait for the
#                         program, run at three times as many
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${KESTRIN_JOBS:-$(nproc)}"
e2e_jobs=$((3 * jobs))
fuzz_seconds="${KESTRIN_FUZZ_SECONDS:-60}"
logs="$root/build/logs"
width=120

"$root/scripts/setup.sh" --tests || exit 1
mkdir -p "$logs"

# Steps (builds, test runs, checks, fuzz runs) and tests (each ctest
# test) are counted apart.
steps_ok=0
steps_failed=0
tests_passed=0
tests_failed=0
tests_skipped=0
failures=()  # one line per failed step, for the summary
result=""    # what a step adds to its line: counts, a figure
log=""       # the log a step wrote

short() { echo "${1#"$root"/}"; }  # a path as seen from the checkout

# step NAME COMMAND...: runs a step, counts it and prints its one line.
step() {
  local name="$1"; shift
  result="" log=""
  local start=$SECONDS status=0
  "$@" || status=$?
  local line="$name: "
  if ((status == 0)); then
    steps_ok=$((steps_ok + 1))
    line+="${result:-ok}"
  else
    steps_failed=$((steps_failed + 1))
    line+="${result:+$result, }FAILED"
    failures+=("$name${log:+ — log: $(short "$log")}")
  fi
  line+=" ($((SECONDS - start)) s)${log:+ — log: $(short "$log")}"
  echo "${line:0:$width}"
  if ((status != 0)) && [[ -n "$log" ]]; then show_failure "$log"; fi
}

# The end of a failed step's log, folded so that no line is wider than the
# rest of the account; for ctest, the names of the failed tests instead.
show_failure() {
  local file="$1"
  if grep -q 'The following tests FAILED:' "$file"; then
    sed -n '/The following tests FAILED:/,$p' "$file" | sed '1d; /^Errors while running CTest/d; s/^[[:space:]]*//' |
      head -40
  else
    tail -30 "$file"
  fi | expand | fold -w $((width - 4)) | sed 's/^/    /'
}

build() {  # build DIR CMAKE-OPTIONS...: configures and builds into DIR
  local dir="$1"; shift
  log="$logs/$(basename "$dir").log"
  mkdir -p "$dir"
  {
    cmake -S "$root" -B "$dir" "$@" && cmake --build "$dir" -j"$jobs"
  } >"$log" 2>&1
}

# run_ctest DIR LOG-NAME JOBS [ctest options]: a ctest run that fails
# when it finds no test (a suite that was not built is no pass).
run_ctest() {
  local dir="$1" name="$2" parallel="$3"; shift 3
  log="$logs/$name.log"
  local status=0
  (cd "$dir" && ctest --output-on-failure --no-tests=error --timeout 300 -j"$parallel" "$@") \
    >"$log" 2>&1 || status=$?
  # "100% tests passed, 0 tests failed out of 363"; ctest counts a
  # skipped test among the passed ones and lists it under "did not run".
  local summary
  summary="$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)"
  if [[ "$summary" =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
    local bad="${BASH_REMATCH[1]}" all="${BASH_REMATCH[2]}" skipped
    skipped="$(sed -n '/^The following tests did not run:/,/^[^[:space:]]/p' "$log" |
      grep -cE '\((Skipped|Disabled)\)$')"
    tests_failed=$((tests_failed + bad))
    tests_skipped=$((tests_skipped + skipped))
    tests_passed=$((tests_passed + all - bad - skipped))
    result="$((all - bad - skipped)) passed, $bad failed, $skipped skipped"
  fi
  return "$status"
}

# The manual page: any warning of groff's fails it.
check_manual() {
  log="$logs/manual.log"
  groff -ww -z -man "$root/doc/kestrin.1" >"$log" 2>&1 || return 1
  [[ ! -s "$log" ]]
}

# A packager's build (no tests, no benchmarks, warnings not errors, the
# hardening flags of a Debian build), then the install into a scratch
# prefix and the Debian package, each checked for the program and the
# manual page, and the package by lintian: no error and no warning.
package_build() {
  build "$root/build-package" -DCMAKE_BUILD_TYPE=Release -DKESTRIN_TESTS=OFF -DKESTRIN_BENCH=OFF \
    -DKESTRIN_DEBIAN_BUILDFLAGS=ON
}
install_and_package() {
  local dir="$root/build-package" prefix="$root/build-package/install-check"
  log="$logs/package.log"
  local want=(bin/kestrin share/man/man1/kestrin.1.gz share/doc/kestrin/README.md share/doc/kestrin/LICENSE
    share/doc/kestrin/copyright share/doc/kestrin/changelog.gz)
  {
    rm -rf "$prefix" "$dir"/kestrin_*.deb
    cmake --install "$dir" --prefix "$prefix" --strip || return 1
    local file deb
    for file in "${want[@]}"; do
      [[ -f "$prefix/$file" ]] || { echo "not installed: $file"; return 1; }
    done
    "$prefix/bin/kestrin" --version || return 1
    (cd "$dir" && cpack -G DEB) || return 1
    deb="$(ls "$dir"/kestrin_*_*.deb)" || return 1
    dpkg-deb -I "$deb"
    dpkg-deb -c "$deb" | tee "$dir/package-contents.txt"
    for file in "${want[@]}"; do
      grep -q " \./usr/$file\$" "$dir/package-contents.txt" || { echo "not in the package: $file"; return 1; }
    done
    local depends
    depends="$(dpkg-deb -f "$deb" Depends)"
    [[ "$depends" == *libncursesw6* && "$depends" == *libasound2* ]] ||
      { echo "Depends lacks ncursesw or ALSA: $depends"; return 1; }
    lintian --allow-root --fail-on error,warning "$deb" || { echo "lintian finds fault with $deb"; return 1; }
    echo "lintian: no error and no warning in $(basename "$deb")"
    result="$(basename "$deb")"
  } >"$log" 2>&1
}

# The normal build leaves the program at build/kestrin.
step "build (normal)" build "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTRIN_WERROR=ON -DKESTRIN_TESTS=ON
step "unit tests (normal build)" run_ctest "$root/build" ctest-unit "$jobs" -L unit
step "end-to-end tests (normal build)" run_ctest "$root/build" ctest-e2e "$e2e_jobs" -L e2e

step "build (ASan/UBSan)" build "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DKESTRIN_SANITIZE=ON \
  -DKESTRIN_WERROR=ON -DKESTRIN_BENCH=OFF
# The sanitized programs carry their own settings
# (tests/support/sanitizer_options.cpp): a report ends a run with status
# 86, which Kestrin never uses and the end-to-end tests take for a
# failure, and the leak check passes over ncurses' own memory only
# (tests/leak_suppressions.txt).  Settings from the caller's environment
# are not let in to change that.
unset LSAN_OPTIONS
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
step "unit tests (ASan/LSan/UBSan)" run_ctest "$root/build-asan" ctest-asan-unit "$jobs" -L unit
step "end-to-end tests (ASan/LSan/UBSan)" run_ctest "$root/build-asan" ctest-asan-e2e "$e2e_jobs" -L e2e

step "manual page (groff -ww)" check_manual
step "build (packager: Release, no tests)" package_build
step "install and Debian package" install_and_package

if [[ "$fuzz_seconds" != 0 ]]; then
  fuzz_dir="$root/build-fuzz"
  fuzz_build() {
    CC=clang CXX=clang++ build "$fuzz_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRIN_WERROR=ON \
      -DKESTRIN_FUZZ=ON -DKESTRIN_SANITIZE=ON -DKESTRIN_TESTS=OFF -DKESTRIN_BENCH=OFF
  }
  step "build (fuzz)" fuzz_build
  # The fuzzers run side by side (each takes one core); each then gets
  # its line, in order.
  fuzzers=() fuzz_pids=()
  for fuzzer in "$fuzz_dir"/*_fuzz; do
    [[ -f "$fuzzer" && -x "$fuzzer" ]] || continue
    corpus="$fuzz_dir/corpus/$(basename "$fuzzer")"
    mkdir -p "$corpus"
    cp "$root"/demo/*.bas "$corpus"/ 2>/dev/null || true
    "$fuzzer" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=4096 \
      -print_final_stats=1 "$corpus" >"$logs/$(basename "$fuzzer").log" 2>&1 &
    fuzzers+=("$fuzzer") fuzz_pids+=($!)
  done
  fuzz_wait() {  # fuzz_wait FUZZER PID: its chatter is in the log; its run count goes to the line
    log="$logs/$(basename "$1").log"
    wait "$2" || return 1
    local runs
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
    result="${runs:-?} runs, no failure"
  }
  ((${#fuzzers[@]} > 0)) || step "fuzz targets (none was built)" false
  for i in "${!fuzzers[@]}"; do
    step "fuzz $(basename "${fuzzers[$i]}") for ${fuzz_seconds} s" fuzz_wait "${fuzzers[$i]}" "${fuzz_pids[$i]}"
  done
fi

if ((${#failures[@]} > 0)); then
  echo "failed:"
  for f in "${failures[@]}"; do echo "  ${f:0:$((width - 2))}"; done
fi
echo "logs: $(short "$logs")/"
echo "steps: $steps_ok ok, $steps_failed failed"
echo "tests: $tests_passed passed, $tests_failed failed, $tests_skipped skipped"
((steps_failed == 0 && tests_failed == 0))
