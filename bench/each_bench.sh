#!/usr/bin/env bash
# Times --each over a folder of small programs against a loop of single
# runs, as a user splits a folder from a shell:
#
#   each     kestrin --each -o parts *.bas
#   loop     for f in *.bas; do kestrin -o "split/${f%.*}" "$f"; done
#
# Both keep every routine of every program.  The folder holds PROGRAMS
# programs (default 1000) of ROUTINES routines each (default 4), every
# program with a SUB Center, so that --each numbers its clashes
# (Center.bas, Center2.bas ... Cent1000.bas: a numbered name keeps 8
# characters).  Each contender starts from an empty output directory,
# and the two run in turn, ROUNDS rounds of RUNS runs
# (hyperfine); the figures are medians.  The batch form is timed:
# standard input from /dev/null, standard output thrown away.
#
# Settings: KESTRIN (the program, default build/kestrin), PROGRAMS,
# ROUTINES, ROUNDS (default 3), RUNS (default 3), BEFORE (another
# program, an earlier build say: --each and the loop are then
# timed with it too, each right after its own in every round, and each
# way is given before and after with the median of the rounds' ratios;
# ROUNDS=21 RUNS=1 makes 21 interleaved pairs).  Needs Debian's
# hyperfine.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
kestrin="$(realpath "${KESTRIN:-$root/build/kestrin}")"
programs="${PROGRAMS:-1000}"
routines="${ROUTINES:-4}"
rounds="${ROUNDS:-3}"
runs="${RUNS:-3}"

command -v hyperfine >/dev/null || { echo "each_bench: hyperfine is missing" >&2; exit 1; }
[[ -x "$kestrin" ]] || { echo "each_bench: no program at $kestrin (build it first)" >&2; exit 1; }
before=""
if [[ -n "${BEFORE:-}" ]]; then
  before="$(realpath "$BEFORE")"
  [[ -x "$before" ]] || { echo "each_bench: no program at $before" >&2; exit 1; }
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/kestrin-each-XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir "$work/folder"
for ((p = 1; p <= programs; p++)); do
  {
    printf 'REM program %d\r\n' "$p"
    printf 'SUB Center (row%%, t$)\r\n  PRINT "%d"\r\nEND SUB\r\n' "$p"
    for ((r = 2; r <= routines; r++)); do
      printf 'SUB Step%d_%d\r\n  PRINT %d\r\nEND SUB\r\n' "$p" "$r" "$r"
    done
  } >"$work/folder/prog$p.bas"
done
cd "$work/folder"
export KESTRIN="$kestrin" BEFORE="$before" KESTRIN_SOUND=off

each='"$KESTRIN" --each -o parts *.bas </dev/null >/dev/null'
loop='for f in *.bas; do "$KESTRIN" -o "split/${f%.*}" "$f" </dev/null >/dev/null; done'

contenders=(--prepare 'rm -rf parts split' -n each "$each")
[[ -z "$before" ]] || contenders+=(--prepare 'rm -rf parts split' -n each-before "${each//KESTRIN/BEFORE}")
contenders+=(--prepare 'rm -rf parts split' -n loop "$loop")
[[ -z "$before" ]] || contenders+=(--prepare 'rm -rf parts split' -n loop-before "${loop//KESTRIN/BEFORE}")

# Each round times them all, one after the other, so that a drift of the
# machine's speed touches all alike.
for ((round = 1; round <= rounds; round++)); do
  hyperfine --style basic --runs "$runs" --warmup 1 \
    --export-json "$work/round$round.json" "${contenders[@]}" >/dev/null
done

# Every routine present: the two ways give the same files.
rm -rf parts split
eval "$each"
eval "$loop"
made_each=$(find parts -type f | wc -l)
made_loop=$(find split -type f | wc -l)
echo "routine files: --each $made_each, loop $made_loop (of $((programs * routines)))"

python3 - "$work"/round*.json <<'PY'
import json, statistics, sys
times = {}
for path in sys.argv[1:]:
    for result in json.load(open(path))["results"]:
        times.setdefault(result["command"], []).extend(result["times"])
each, loop = statistics.median(times["each"]), statistics.median(times["loop"])
print(f"--each: {each * 1000:.0f} ms   loop of single runs: {loop * 1000:.0f} ms   "
      f"loop / --each: {loop / each:.1f} x   ({len(times['each'])} runs each)")
PY

if [[ -n "$before" ]]; then
  python3 - "$work"/round*.json <<'PY'
import json, statistics, sys
rounds = [{r["command"]: r["times"] for r in json.load(open(path))["results"]} for path in sys.argv[1:]]
print(f"before and after ({len(rounds)} rounds), median ms; ratio after / before, and the median of the rounds' ratios")
for way in ("each", "loop"):
    b = [t for r in rounds for t in r[way + "-before"]]
    a = [t for r in rounds for t in r[way]]
    ratios = [statistics.median(r[way]) / statistics.median(r[way + "-before"]) for r in rounds]
    print(f"{way:5} before {statistics.median(b) * 1000:8.1f}  after {statistics.median(a) * 1000:8.1f}  "
          f"ratio {statistics.median(a) / statistics.median(b):.3f}  rounds {statistics.median(ratios):.3f} "
          f"({min(ratios):.3f}-{max(ratios):.3f})")
PY
fi
