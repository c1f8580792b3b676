#!/usr/bin/env bash
# Times the extraction of all routines from a large source, side by side
# in one run:
#
#   kestrin-batch   build/kestrin big < /dev/null > /dev/null (the batch form)
#   awk-split       the same split by a plain mawk script (split_routines.awk)
#   cp              a copy of the source, the floor for moving its bytes
#   kestrin-pty     build/kestrin big in an 80 x 25 pseudo-terminal (pty_run.cpp),
#                   full screen with the progress dots drawn, KESTRIN_SOUND=off
#
# and the peak memory of Kestrin on the source and on one a tenth its size.
# On a terminal an extraction pauses 1 second after its summary (no key
# ever comes here); to compare the work itself, the pseudo-terminal figure
# is also given less the same run on a source of one routine (the title,
# the pause and the farewell).
#
# Settings: KESTRIN (the program, default build/kestrin), SOURCE_LINES
# (default 2500000), SOURCE_ROUTINES (default 1000), RUNS (default 5),
# HYPERFINE_OPTIONS (added to hyperfine's).  LINES and COLUMNS are not
# used: ncurses would take them for the terminal's size.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
kestrin="$(realpath "${KESTRIN:-$root/build/kestrin}")"
lines="${SOURCE_LINES:-2500000}"
routines="${SOURCE_ROUTINES:-1000}"
runs="${RUNS:-5}"

for tool in mawk hyperfine "${CXX:-c++}" /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "extract_bench: $tool is missing" >&2; exit 1; }
done
[[ -x "$kestrin" ]] || { echo "extract_bench: no program at $kestrin (build it first)" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/kestrin-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT

"${CXX:-c++}" -O2 -o "$work/pty_run" "$here/pty_run.cpp" -lutil

echo "Generating $lines lines with $routines routines ..."
mawk -v LINES="$lines" -v ROUTINES="$routines" -f "$here/make_source.awk" >"$work/big.bas"
mawk -v LINES="$((lines / 10))" -v ROUTINES="$((routines / 10))" -f "$here/make_source.awk" >"$work/tenth.bas"
mawk -v LINES=100 -v ROUTINES=1 -f "$here/make_source.awk" >"$work/one.bas"
echo "Source: $(stat -c %s "$work/big.bas") bytes, $(wc -l <"$work/big.bas") lines"

# Each contender works in a directory of its own, holding only the source.
for dir in batch awk cp pty pty-one mem; do
  mkdir "$work/$dir"
  ln "$work/big.bas" "$work/$dir/big.bas"
done
ln "$work/one.bas" "$work/pty-one/one.bas"
ln "$work/tenth.bas" "$work/mem/tenth.bas"
clean='find . -maxdepth 1 -type f ! -name big.bas ! -name one.bas ! -name tenth.bas -delete'

pty() {  # pty NAME: the command that extracts NAME in a pseudo-terminal
  echo "env -u LINES -u COLUMNS TERM=xterm-256color KESTRIN_SOUND=off $work/pty_run $kestrin $1"
}

hyperfine ${HYPERFINE_OPTIONS:-} --warmup 1 --runs "$runs" --export-json "$work/times.json" \
  -n kestrin-batch --prepare "cd $work/batch && $clean" \
  "cd $work/batch && $kestrin big </dev/null >/dev/null 2>&1" \
  -n awk-split --prepare "cd $work/awk && $clean" \
  "cd $work/awk && mawk -f $here/split_routines.awk big.bas" \
  -n cp --prepare "cd $work/cp && $clean" \
  "cd $work/cp && cp big.bas copy.bas" \
  -n kestrin-pty --prepare "cd $work/pty && $clean" \
  "cd $work/pty && $(pty big)" \
  -n kestrin-pty-one-routine --prepare "cd $work/pty-one && $clean" \
  "cd $work/pty-one && $(pty one)"

# The routine files must agree with the awk split's.
for f in "$work"/awk/*.bas; do
  name="$(basename "$f")"
  [[ "$name" == big.bas ]] && continue
  cmp -s "$f" "$work/batch/$name" || { echo "extract_bench: $name differs from the awk split" >&2; exit 1; }
  cmp -s "$f" "$work/pty/$name" || { echo "extract_bench: $name differs in the terminal run" >&2; exit 1; }
done

peak() {  # peak NAME: Kestrin's peak resident memory in KiB extracting NAME
  (cd "$work/mem" && $clean && /usr/bin/time -f %M "$kestrin" "$1" </dev/null 2>&1 >/dev/null | tail -1)
}
peak_big="$(peak big)"
peak_tenth="$(peak tenth)"

mawk -v peak_big="$peak_big" -v peak_tenth="$peak_tenth" '
  /"command":/ { gsub(/[",]/, ""); name = $2 }
  /"mean":/ { gsub(/,/, ""); mean[name] = $2 }
  END {
    b = mean["kestrin-batch"]; a = mean["awk-split"]; c = mean["cp"]
    p = mean["kestrin-pty"]; p1 = mean["kestrin-pty-one-routine"]
    printf "\nmean seconds: kestrin-batch %.3f, awk-split %.3f, cp %.3f, kestrin-pty %.3f (one routine %.3f)\n", b, a, c, p, p1
    printf "awk-split / kestrin-batch     %5.2f  (goal: at least 5)\n", a / b
    printf "kestrin-batch / cp            %5.2f  (goal: at most 2)\n", b / c
    printf "kestrin-pty / kestrin-batch   %5.2f  (with the 1-second pause)\n", p / b
    printf "(pty - pty one routine) / batch %5.2f  (goal: at most 1.5)\n", (p - p1) / b
    printf "peak memory: %d KiB for the source, %d KiB for one a tenth its size\n", peak_big, peak_tenth
  }' "$work/times.json"
