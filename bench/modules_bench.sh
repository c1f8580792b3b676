#!/usr/bin/env bash
# Times the split into modules against the extraction of all routines on
# the same source, as interleaved pairs (farm-bench --vs: A B A B ...,
# the ratio taken pair by pair):
#
#   A  kestrin --modules -o m big.bas   every routine into its module, the
#                                       rest into m/big.bas
#   B  kestrin -o e big.bas             every routine into its routine file
#
# big.bas is make_source.awk's source: 120 MB, 2.5 million lines, 1,000
# routines.  Each run starts from an empty output directory (the split
# writes over nothing, so a second run into the same one would number
# every file); both pay the same rm -rf of the last run's directory.
# The batch form is timed: standard input from /dev/null, standard
# output thrown away.  Quote the medians.
#
# Settings: KESTRIN (the program, default build/kestrin), RUNS (pairs,
# default 21), SOURCE_LINES (default 2500000), SOURCE_ROUTINES (default
# 1000).  Needs farm-bench and mawk.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
kestrin="$(realpath "${KESTRIN:-$root/build/kestrin}")"
runs="${RUNS:-21}"
for tool in farm-bench mawk; do
  command -v "$tool" >/dev/null || { echo "modules_bench: $tool is missing" >&2; exit 1; }
done
[[ -x "$kestrin" ]] || { echo "modules_bench: no program at $kestrin (build it first)" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/kestrin-modules-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
mawk -v LINES="${SOURCE_LINES:-2500000}" -v ROUTINES="${SOURCE_ROUTINES:-1000}" \
  -f "$here/make_source.awk" >"$work/big.bas"
cd "$work"
farm-bench -n "$runs" --timeout 600 \
  --vs "sh -c 'rm -rf e; exec \"$kestrin\" -o e big.bas </dev/null >/dev/null'" \
  -- sh -c "rm -rf m; exec \"$kestrin\" --modules -o m big.bas </dev/null >/dev/null"
