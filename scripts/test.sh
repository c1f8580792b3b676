#!/usr/bin/env bash
# Builds Kestrin and runs every test: the unit and end-to-end tests in a
# normal build, again under AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer, the check of the manual page, a packager's
# build with its install and Debian package, and the fuzz targets, which
# run side by side in the background beside all of that for a bounded time.
#
# It prints one line per step, then the failed steps, the count of steps
# and the count of tests of each build (each ctest test once; the unit
# test program's run as an unprivileged user apart, by its own tests),
# and last why tests were skipped:
#   steps: N ok, N failed
#   tests of the normal build: N passed, N failed, N skipped; its unit tests as nobody: ...
#   skipped: N as root (run as nobody), N under the sanitizers
# A build that fails ends the testing of that build: its test steps are
# not run (never on what an earlier build left) and count as failed.  The
# full output of every step goes to a log under build/logs/ that its line
# names; a test run's log ends with its skipped tests, each with its
# reason (the first words of a skip's message, before ": ", are the
# reason counted).
#
#   KESTRIN_FUZZ_SECONDS  how long the fuzzers run (default 60; 0 leaves them
#                         out, and their build)
#   KESTRIN_JOBS          parallel build and test jobs (default: every core);
#                         the end-to-end tests, which mostly wait for the
#                         program, run at three times as many
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${KESTRIN_JOBS:-$(nproc)}"
e2e_jobs=$((3 * jobs))
fuzz_seconds="${KESTRIN_FUZZ_SECONDS:-60}"
logs="$root/build/logs"
width=140

"$root/scripts/setup.sh" --tests || exit 1
# Nothing of an earlier run's logs is taken for this run's.
rm -rf "$logs"
mkdir -p "$logs"

# Steps (builds, test runs, checks, fuzz runs) and tests (each ctest
# test) are counted apart, the tests by build.
steps_ok=0
steps_failed=0
declare -A label_of=()  # build directory -> its label ("normal build")
declare -A built=()     # build directory -> its label, once it has built
tested=()               # the labels of the builds whose tests ran, in order
declare -A passed=() failed=() skipped=() not_run=()  # by label
declare -A apart_passed=() apart_failed=() apart_skipped=() apart_not_run=()
declare -A reasons=()  # why tests were skipped: reason -> count
reason_order=()
failures=()  # one line per failed step, for the summary
result=""    # what a step adds to its line: counts, a figure
log=""       # the log a step wrote
took=""      # a step's own time, when it ran before its line (the fuzzers)

short() { echo "${1#"$root"/}"; }  # a path as seen from the checkout

# step NAME COMMAND...: runs a step, counts it and prints its one line.
step() {
  local name="$1"; shift
  result="" log="" took=""
  local start=$SECONDS status=0
  "$@" || status=$?
  local line="$name: "
  if ((status == 0)); then
    steps_ok=$((steps_ok + 1))
    line+="${result:-ok}"
  else
    steps_failed=$((steps_failed + 1))
    line+="${result:+$result, }FAILED"
    if [[ -n "$log" ]]; then
      failures+=("$name — log: $(short "$log")")
    else
      failures+=("$name${result:+ — $result}")
    fi
  fi
  line+=" (${took:-$((SECONDS - start))} s)${log:+ — log: $(short "$log")}"
  echo "${line:0:$width}"
  if ((status != 0)) && [[ -n "$log" ]]; then show_failure "$log"; fi
}

# The end of a failed step's log, folded so that no line is wider than the
# rest of the account; for ctest, the names of the failed tests instead,
# and for a build its first errors.
show_failure() {
  local file="$1"
  if grep -q 'The following tests FAILED:' "$file"; then
    sed -n '/The following tests FAILED:/,$p' "$file" | sed '1d; /^Errors while running CTest/d; s/^[[:space:]]*//' |
      head -40
  elif grep -qE ': (fatal )?error:|^CMake Error' "$file"; then
    grep -E -A3 ': (fatal )?error:|^CMake Error' "$file" | head -30
  else
    tail -30 "$file"
  fi | expand | fold -w $((width - 4)) | sed 's/^/    /'
}

# build DIR LABEL CMAKE-OPTIONS...: configures and builds into DIR; the
# tests of DIR run only once it has built.
build() {
  local dir="$1" label="$2"; shift 2
  log="$logs/$(basename "$dir").log"
  unset "built[$dir]"
  label_of[$dir]="$label"
  mkdir -p "$dir"
  {
    cmake -S "$root" -B "$dir" "$@" && cmake --build "$dir" -j"$jobs"
  } >"$log" 2>&1 || return 1
  built[$dir]="$label"
}

# reason_class REASON: the reason a skip is counted by, the first words
# of its message before ": " (the whole message when it has none).
reason_class() { echo "${1%%: *}"; }


# run_ctest DIR LOG-NAME JOBS [ctest options]: a ctest run of DIR's
# build, only once that has built, that fails when it finds no test (a
# suite that was not built is no pass).  Its tests count for the build;
# the shards of the unprivileged run count apart, by their own tests.
run_ctest() {
  local dir="$1" name="$2" parallel="$3"; shift 3
  local label="${label_of[$dir]:-$dir}"
  [[ " ${tested[*]} " == *" $label "* ]] || tested+=("$label")
  if [[ -z "${built[$dir]:-}" ]]; then
    not_run[$label]="its build failed"
    result="not run: its build failed"
    return 1
  fi
  log="$logs/$name.log"
  local junit="$logs/$name.xml" status=0
  rm -f "$junit"
  # The output of every test is kept whole in the JUnit file: the skipped
  # ones' reasons and the unprivileged shards' counts are read from it.
  (cd "$dir" && ctest --output-on-failure --no-tests=error --timeout 300 -j"$parallel" \
    --test-output-size-passed 1048576 --test-output-size-failed 1048576 \
    --output-junit "$junit" "$@") >"$log" 2>&1 || status=$?
  if [[ ! -s "$junit" ]]; then
    result="no test results"
    return 1
  fi
  local kind what name_ reason counts skips="" n_passed=0 n_failed=0 n_skipped=0
  local a_passed=0 a_failed=0 a_skipped=0 a_ran=0 a_reason=""
  local listing=""
  while IFS=$'\t' read -r kind what name_ reason; do
    case "$kind/$what" in
      test/passed) n_passed=$((n_passed + 1)) ;;
      test/failed) n_failed=$((n_failed + 1)) ;;
      test/skipped)
        n_skipped=$((n_skipped + 1))
        listing+="  $name_: $reason"$'\n'
        skips+="$(reason_class "$reason")"$'\n' ;;
      apart/passed) a_passed=$((a_passed + name_)) a_ran=1 ;;
      apart/failed) a_failed=$((a_failed + name_)) a_ran=1 ;;
      apart/skipped) a_skipped=$((a_skipped + name_)) a_ran=1 ;;
      apart/not-run) a_reason="$reason" ;;
    esac
  done < <(awk -f "$root/scripts/ctest_results.awk" "$junit")
  {
    echo
    if ((n_skipped > 0)); then
      echo "Skipped tests, each with its reason:"
      printf '%s' "$listing"
    else
      echo "No test was skipped."
    fi
  } >>"$log"
  skips="${skips%$'\n'}"
  local class
  while IFS= read -r class; do
    [[ -n "$class" ]] || continue
    [[ -n "${reasons[$class]:-}" ]] || reason_order+=("$class")
    reasons[$class]=$((${reasons[$class]:-0} + 1))
  done <<<"$skips"
  passed[$label]=$((${passed[$label]:-0} + n_passed))
  failed[$label]=$((${failed[$label]:-0} + n_failed))
  skipped[$label]=$((${skipped[$label]:-0} + n_skipped))
  result="$n_passed passed, $n_failed failed, $n_skipped skipped"
  if ((a_ran)); then
    apart_passed[$label]=$((${apart_passed[$label]:-0} + a_passed))
    apart_failed[$label]=$((${apart_failed[$label]:-0} + a_failed))
    apart_skipped[$label]=$((${apart_skipped[$label]:-0} + a_skipped))
    result+="; as nobody: $a_passed passed, $a_failed failed"
    if ((a_skipped > 0)); then result+=", $a_skipped skipped"; fi
  elif [[ -n "$a_reason" ]]; then
    apart_not_run[$label]="$(reason_class "$a_reason")"
  fi
  if ((status == 0 && (n_failed > 0 || a_failed > 0))); then status=1; fi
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
  build "$root/build-package" "packager's build" -DCMAKE_BUILD_TYPE=Release -DKESTRIN_TESTS=OFF -DKESTRIN_BENCH=OFF \
    -DKESTRIN_DEBIAN_BUILDFLAGS=ON
}
install_and_package() {
  local dir="$root/build-package" prefix="$root/build-package/install-check"
  log="$logs/package.log"
  if [[ -z "${built[$dir]:-}" ]]; then
    result="not run: its build failed"
    return 1
  fi
  local want=(bin/kestrin libexec/kestrin/kestrin-terminal share/man/man1/kestrin.1.gz share/doc/kestrin/README.md share/doc/kestrin/LICENSE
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

# The sanitized programs carry their own settings
# (tests/support/sanitizer_options.cpp): a report ends a run with status
# 86, which Kestrin never uses and the end-to-end tests take for a
# failure, and the leak check passes over ncurses' own memory only
# (tests/leak_suppressions.txt).  Settings from the caller's environment
# are not let in to change that.
sanitizer_settings() {
  unset LSAN_OPTIONS
  export ASAN_OPTIONS=detect_leaks=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
}

# The fuzzers need only their own build: it is made, and they run, in the
# background from the start, beside every other step (each fuzzer takes
# one core); their lines come once the other steps are done, each with
# its own time.  Each starts from the seed corpus kept in the tree
# (tests/fuzz/corpus/FUZZER/: what earlier runs learnt and the inputs
# that found faults) and the demo programs, copied afresh into
# build-fuzz/corpus/FUZZER/, where it adds the new inputs it finds: the
# tree is never written.  A fault's input goes to build-fuzz/artifacts/.
fuzz_dir="$root/build-fuzz"
fuzz_results="$logs/fuzz-results"  # "STATUS SECONDS" of each, by name
fuzz_background() {
  sanitizer_settings
  mkdir -p "$fuzz_results"
  local start=$SECONDS status=0
  CC=clang CXX=clang++ build "$fuzz_dir" "fuzz build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRIN_WERROR=ON \
    -DKESTRIN_FUZZ=ON -DKESTRIN_SANITIZE=ON -DKESTRIN_TESTS=OFF -DKESTRIN_BENCH=OFF || status=$?
  echo "$status $((SECONDS - start))" >"$fuzz_results/build"
  ((status == 0)) || return 0
  # The fuzz targets this build made, as its build system names them (a
  # program an earlier build left behind is not one of them).
  local fuzzer name corpus artifacts
  for name in $(cmake --build "$fuzz_dir" --target help | sed -n 's/^\.\.\. \([A-Za-z0-9_]*_fuzz\)$/\1/p'); do
    fuzzer="$fuzz_dir/$name"
    [[ -f "$fuzzer" && -x "$fuzzer" ]] || continue
    corpus="$fuzz_dir/corpus/$name" artifacts="$fuzz_dir/artifacts/$name"
    rm -rf "$corpus" "$artifacts"
    mkdir -p "$corpus" "$artifacts"
    if [[ -d "$root/tests/fuzz/corpus/$name" ]]; then cp -r "$root/tests/fuzz/corpus/$name/." "$corpus"/; fi
    cp "$root"/demo/*.bas "$corpus"/
    find "$corpus" -type f | wc -l >"$fuzz_results/$name.seeds"
    (
      begun=$SECONDS ended=0
      cd "$artifacts" && "$fuzzer" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=4096 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" >"$logs/$name.log" 2>&1 || ended=$?
      echo "$ended $((SECONDS - begun))" >"$fuzz_results/$name"
    ) &
  done
  wait
}
# fuzz_result NAME: the line of a fuzz step that ran in the background.
fuzz_result() {
  local name="$1" status seconds
  if [[ "$name" == build ]]; then log="$logs/build-fuzz.log"; else log="$logs/$name.log"; fi
  read -r status seconds <"$fuzz_results/$name" || { result="no result"; return 1; }
  took="$seconds"
  [[ "$name" == build ]] && return "$status"
  local runs seeds inputs
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  seeds="$(cat "$fuzz_results/$name.seeds")"
  inputs="$(find "$fuzz_dir/corpus/$name" -type f | wc -l)"
  result="${runs:-?} runs, no failure, $seeds seeds + $((inputs - seeds)) new in $(short "$fuzz_dir")/corpus/"
  if ((status != 0)); then result="${runs:-?} runs, a fault: its input in $(short "$fuzz_dir")/artifacts/$name/"; fi
  return "$status"
}
fuzz_pid=""
if [[ "$fuzz_seconds" != 0 ]]; then
  fuzz_background >/dev/null 2>&1 &
  fuzz_pid=$!
fi

# The normal build leaves the program at build/kestrin.
step "build (normal)" build "$root/build" "normal build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTRIN_WERROR=ON -DKESTRIN_TESTS=ON
step "unit tests (normal build)" run_ctest "$root/build" ctest-unit "$jobs" -L unit
step "end-to-end tests (normal build)" run_ctest "$root/build" ctest-e2e "$e2e_jobs" -L e2e

step "build (ASan/UBSan)" build "$root/build-asan" "ASan/UBSan build" -DCMAKE_BUILD_TYPE=Debug -DKESTRIN_SANITIZE=ON \
  -DKESTRIN_WERROR=ON -DKESTRIN_BENCH=OFF
sanitizer_settings
step "unit tests (ASan/LSan/UBSan)" run_ctest "$root/build-asan" ctest-asan-unit "$jobs" -L unit
step "end-to-end tests (ASan/LSan/UBSan)" run_ctest "$root/build-asan" ctest-asan-e2e "$e2e_jobs" -L e2e

step "manual page (groff -ww)" check_manual
step "build (packager: Release, no tests)" package_build
step "install and Debian package" install_and_package

if [[ -n "$fuzz_pid" ]]; then
  wait "$fuzz_pid"
  step "build (fuzz)" fuzz_result build
  if [[ ! -f "$fuzz_results/build" || "$(cut -d' ' -f1 "$fuzz_results/build")" != 0 ]]; then
    fuzz_not_run() { result="not run: its build failed"; return 1; }
    step "fuzz targets" fuzz_not_run
  fi
  fuzzed=0
  for result_file in "$fuzz_results"/*_fuzz; do
    [[ -f "$result_file" ]] || continue
    fuzzed=$((fuzzed + 1))
    step "fuzz $(basename "$result_file") for ${fuzz_seconds} s" fuzz_result "$(basename "$result_file")"
  done
  if [[ -f "$fuzz_results/build" && "$(cut -d' ' -f1 "$fuzz_results/build")" == 0 ]] && ((fuzzed == 0)); then
    step "fuzz targets (none was built)" false
  fi
else
  echo "fuzz: left out (KESTRIN_FUZZ_SECONDS=0)"
fi

if ((${#failures[@]} > 0)); then
  echo "failed:"
  for f in "${failures[@]}"; do echo "  ${f:0:$((width - 2))}"; done
fi
echo "logs: $(short "$logs")/"
echo "steps: $steps_ok ok, $steps_failed failed"
# Each build's tests, each counted once; the unit test program's run as
# an unprivileged user apart, by its own tests.
tests_failed=0
for label in "${tested[@]}"; do
  if [[ -n "${not_run[$label]:-}" ]]; then
    echo "tests of the $label: not run (${not_run[$label]})"
    continue
  fi
  line="tests of the $label: ${passed[$label]:-0} passed, ${failed[$label]:-0} failed, ${skipped[$label]:-0} skipped"
  if [[ -n "${apart_passed[$label]:-}" ]]; then
    line+="; its unit tests as nobody: ${apart_passed[$label]} passed, ${apart_failed[$label]} failed"
    if ((apart_skipped[$label] > 0)); then line+=", ${apart_skipped[$label]} skipped"; fi
  elif [[ -n "${apart_not_run[$label]:-}" ]]; then
    line+="; no run as nobody (${apart_not_run[$label]})"
  fi
  echo "$line"
  tests_failed=$((tests_failed + ${failed[$label]:-0} + ${apart_failed[$label]:-0}))
done
if ((${#reason_order[@]} > 0)); then
  line="skipped:"
  for class in "${reason_order[@]}"; do line+=" ${reasons[$class]} $class,"; done
  echo "${line%,}"
else
  echo "skipped: none"
fi
((steps_failed == 0 && tests_failed == 0))
