#!/usr/bin/env bash
# Times the split into modules against the extraction of all routines on
# the same source, as interleaved pairs:
#
#   modules  kestrin --modules -o m big.bas   every routine into its
#                                             module, the rest into m/big.bas
#   extract  kestrin -o e big.bas             every routine into its
#                                             routine file
#
# big.bas is make_source.awk's source: 120 MB, 2.5 million lines, 1,000
# routines.  Each run starts from an empty output directory (the split
# writes over nothing, so a second run into the same one would number
# every file); emptying it is hyperfine's prepare step, not timed.  Each
# round runs the extraction once and then the split once, so that a drift
# of the machine's speed touches both alike; the figures are the medians
# of the runs and of the rounds' ratios.  The batch form is timed:
# standard input from /dev/null, standard output thrown away.
#
# Settings: KESTRIN (the program, default build/kestrin), ROUNDS (pairs,
# default 21), SOURCE_LINES (default 2500000), SOURCE_ROUTINES (default
# 1000).  Needs Debian's hyperfine, mawk and python3.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
kestrin="$(realpath "${KESTRIN:-$root/build/kestrin}")"
rounds="${ROUNDS:-21}"
for tool in hyperfine mawk python3; do
  command -v "$tool" >/dev/null || { echo "modules_bench: $tool is missing" >&2; exit 1; }
done
[[ -x "$kestrin" ]] || { echo "modules_bench: no program at $kestrin (build it first)" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/kestrin-modules-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
mawk -v LINES="${SOURCE_LINES:-2500000}" -v ROUTINES="${SOURCE_ROUTINES:-1000}" \
  -f "$here/make_source.awk" >"$work/big.bas"
cd "$work"
export KESTRIN="$kestrin" KESTRIN_SOUND=off

for ((round = 1; round <= rounds; round++)); do
  hyperfine --style basic --runs 1 --warmup 0 --export-json "$work/round$round.json" \
    --prepare 'rm -rf e m' -n extract '"$KESTRIN" -o e big.bas </dev/null >/dev/null' \
    --prepare 'rm -rf e m' -n modules '"$KESTRIN" --modules -o m big.bas </dev/null >/dev/null' \
    >/dev/null
done

python3 - "$work"/round*.json <<'PY'
import json, statistics, sys
rounds = [{r["command"]: r["times"][0] for r in json.load(open(path))["results"]} for path in sys.argv[1:]]
extract = statistics.median(r["extract"] for r in rounds)
modules = statistics.median(r["modules"] for r in rounds)
ratios = [r["modules"] / r["extract"] for r in rounds]
print(f"--modules {modules * 1000:.0f} ms   extraction {extract * 1000:.0f} ms   "
      f"ratio {modules / extract:.3f}   rounds {statistics.median(ratios):.3f} "
      f"({min(ratios):.3f}-{max(ratios):.3f}, {len(rounds)} pairs)")
PY
