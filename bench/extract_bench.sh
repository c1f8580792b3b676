#!/usr/bin/env bash
# Times the extraction of all routines along its whole cost curve, side
# by side in one run, against a floor program that does only the split
# (split_floor.c: plain C, mmap, memchr, one writev per routine), a plain
# mawk script (split_routines.awk) and cp:
#
#   big        120 MB, 1,000 routines: Kestrin, the floor, mawk, cp
#   many       30,000 routines distinct in 8 characters: Kestrin, the floor, mawk
#   clash      30,000 routines, 27,000 of them clashing in 8 characters
#              (numbered names): Kestrin, against Kestrin on "many"
#   second     a second extraction of "many" over the first one's files,
#              against the first
#   nul        16 MB with a NUL every second byte (8 MB of text, each
#              byte followed by a NUL, as UTF-16 saves it), against 16 MB
#              of plain text
#   pty        "big" in an 80 x 25 pseudo-terminal (pty_run.cpp), dots
#              drawn, KESTRIN_SOUND=off, less the same run on a source of
#              one routine (the title, the 1-second pause, the farewell)
#
# and the points that cost milliseconds, each run started directly (no
# shell), many runs a round:
#
#   tiny       a 1 KB source, one whole run: Kestrin, the floor
#   crowd      the 1 KB source and its --list in a directory of CROWD
#              other files (names that no routine file can take), against
#              one plain reading of that directory (ls -f) plus the same
#              run in a directory of the source alone
#
# then how soon a SIGTERM ends a run reading one endless line of NUL bytes
# (a sparse file), and Kestrin's peak memory on "big" and "many".
#
# Every contender runs RUNS times (the small points SMALL_RUNS times) in
# each of ROUNDS rounds, the rounds one after the other so that a drift
# of the machine's speed touches all contenders alike; the figures are
# the medians of all runs, and each ratio is taken from the medians of
# the same rounds.  The Kestrin batch form is timed throughout: kestrin
# NAME </dev/null >/dev/null.  The user time of the 120 MB point is given
# a line, Kestrin's against the floor's (hyperfine's mean of each round,
# averaged over the rounds).
#
# With BEFORE=PROGRAM (an earlier build, say), every Kestrin contender
# runs twice in the same rounds, once with that program and once with
# KESTRIN, each pair one after the other, and the table is printed for
# each, against the same floors: a before and after measured in one run.
#
# Settings: KESTRIN (the program, default build/kestrin), BEFORE (another
# program timed beside it, none by default), ROUNDS (default
# 3), RUNS (runs per round, default 3), SMALL_RUNS (default 20),
# SOURCE_LINES (default 2500000) and SOURCE_ROUTINES (default 1000) for
# "big", MANY_ROUTINES (default 30000), NUL_MB (default 16), CROWD
# (default 100000), SIGNAL_GB (the NUL line's length, default 4), PTY (0
# leaves the terminal rows out), HYPERFINE_OPTIONS (added to
# hyperfine's).  LINES and COLUMNS are not used: ncurses would take them
# for the terminal's size.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
kestrin="$(realpath "${KESTRIN:-$root/build/kestrin}")"
before="${BEFORE:+$(realpath "$BEFORE")}"
lines="${SOURCE_LINES:-2500000}"
routines="${SOURCE_ROUTINES:-1000}"
many="${MANY_ROUTINES:-30000}"
nul_mb="${NUL_MB:-16}"
signal_gb="${SIGNAL_GB:-4}"
rounds="${ROUNDS:-3}"
runs="${RUNS:-3}"
small_runs="${SMALL_RUNS:-20}"
crowd="${CROWD:-100000}"
with_pty="${PTY:-1}"

for tool in mawk hyperfine "${CXX:-c++}" "${CC:-cc}" /usr/bin/time tr truncate iconv; do
  command -v "$tool" >/dev/null || { echo "extract_bench: $tool is missing" >&2; exit 1; }
done
[[ -x "$kestrin" ]] || { echo "extract_bench: no program at $kestrin (build it first)" >&2; exit 1; }
[[ -z "$before" || -x "$before" ]] || { echo "extract_bench: no program at $before" >&2; exit 1; }
# The programs timed, each with the prefix of its contenders' names:
# the earlier one first, so that each pair runs before, then after.
programs=()
[[ -n "$before" ]] && programs+=("before-=$before")
programs+=("=$kestrin")

work="$(mktemp -d "${TMPDIR:-/tmp}/kestrin-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT

"${CXX:-c++}" -O2 -o "$work/pty_run" "$here/pty_run.cpp" -lutil
"${CC:-cc}" -std=c11 -O2 -o "$work/split_floor" "$here/split_floor.c"

make_source() {  # make_source FILE [mawk -v settings...]
  local file="$1"
  shift
  mawk "$@" -f "$here/make_source.awk" | tr '~' '\000' >"$work/$file"
}
echo "Generating the sources ..."
make_source big.bas -v LINES="$lines" -v ROUTINES="$routines"
make_source tiny.bas -v LINES=24 -v ROUTINES=2
make_source one.bas -v LINES=100 -v ROUTINES=1
make_source many.bas -v LINES="$((many * 10))" -v ROUTINES="$many" -v NAMES=distinct
make_source clash.bas -v LINES="$((many * 10))" -v ROUTINES="$many" -v NAMES=clash
# 16 MB each, lines ending in LF alone: 46-byte lines of plain text, and
# half as many whose every byte is followed by a NUL.
make_source plain.bas -v LINES="$((nul_mb * 1048576 / 46))" -v ROUTINES=100
tr -d '\r' <"$work/plain.bas" >"$work/plain.lf" && mv "$work/plain.lf" "$work/plain.bas"
make_source nul.bas -v LINES="$((nul_mb * 1048576 / 46 / 2))" -v ROUTINES=100
tr -d '\r' <"$work/nul.bas" | iconv -f ISO-8859-1 -t UTF-16LE >"$work/nul.utf16" &&
  mv "$work/nul.utf16" "$work/nul.bas"
for f in big tiny many clash nul plain; do
  echo "  $f.bas: $(stat -c %s "$work/$f.bas") bytes, $(wc -l <"$work/$f.bas") lines"
done

# Each contender works in a directory of its own, holding only its source.
contender_dir() {  # contender_dir NAME SOURCE
  mkdir "$work/$1"
  ln "$work/$2" "$work/$1/$2"
}
clean() {  # the prepare command that leaves only SOURCE in the directory
  echo "find . -maxdepth 1 -type f ! -name $1 -delete"
}
args=()
add() {  # add NAME SOURCE COMMAND [PREPARE]: one contender
  local name="$1" source="$2" command="$3" prepare="${4-$(clean "$2")}"
  contender_dir "$name" "$source"
  args+=(-n "$name" --prepare "cd $work/$name && ${prepare:-true}" "cd $work/$name && $command")
}
program="$kestrin"  # the program that batch and pty start
batch() { echo "$program ${1%.bas} </dev/null >/dev/null 2>&1"; }
floor() { echo "$work/split_floor $1"; }
awk_split() { echo "mawk -f $here/split_routines.awk $1"; }
pty() { echo "env -u LINES -u COLUMNS TERM=xterm-256color KESTRIN_SOUND=off $work/pty_run $program ${1%.bas}"; }
kestrin_pair() {  # kestrin_pair NAME SOURCE COMMAND_MAKER [PREPARE]: NAME for each program
  local entry
  for entry in "${programs[@]}"; do
    program="${entry#*=}"
    if (($# > 3)); then add "${entry%%=*}$1" "$2" "$($3 "$2")" "$4"; else add "${entry%%=*}$1" "$2" "$($3 "$2")"; fi
  done
}

kestrin_pair big-kestrin big.bas batch
add big-floor big.bas "$(floor big.bas)"
add big-awk big.bas "$(awk_split big.bas)"
add big-cp big.bas "cp big.bas copy.bas"
kestrin_pair many-kestrin many.bas batch
add many-floor many.bas "$(floor many.bas)"
add many-awk many.bas "$(awk_split many.bas)"
kestrin_pair clash-kestrin clash.bas batch
# No prepare: every run after the warm-up finds the files of the one before.
kestrin_pair second-kestrin many.bas batch ""
kestrin_pair nul-kestrin nul.bas batch
kestrin_pair plain-kestrin plain.bas batch
if [[ "$with_pty" != 0 ]]; then
  kestrin_pair pty-kestrin big.bas pty
  kestrin_pair pty-one one.bas pty
fi
# The second extraction's first run, so that even the warm-up is one.
for entry in "${programs[@]}"; do
  program="${entry#*=}"
  (cd "$work/${entry%%=*}second-kestrin" && eval "$(batch many.bas)")
done

# The small points, started without a shell (-N): a shell's start would
# be most of a run of a few milliseconds.  Kestrin works in its
# directory by -C, the floor by its second argument; standard input and
# output are /dev/null, hyperfine's own.
small=()
add_small() {  # add_small NAME COMMAND [PREPARE]
  small+=(-n "$1" --prepare "${3:-true}" "$2")
}
clean_small() {  # the prepare command that leaves only tiny.bas in DIR
  echo "find $1 -maxdepth 1 -type f -name '*.bas' ! -name tiny.bas -delete"
}
for dir in tiny-kestrin tiny-floor crowd; do contender_dir "$dir" tiny.bas; done
echo "Filling the crowded directory with $crowd files ..."
(cd "$work/crowd" && seq -f 'd%07g.dat' 1 "$crowd" | xargs touch)
add_small tiny-floor "$work/split_floor tiny.bas $work/tiny-floor" "$(clean_small "$work/tiny-floor")"
add_small crowd-ls "ls -f $work/crowd"
# Each program's runs in the same directories, which each prepare leaves
# holding the source alone.
for point in "tiny-kestrin:tiny-kestrin:tiny" "tiny-list:tiny-kestrin:--list tiny" \
  "crowd-kestrin:crowd:tiny" "crowd-list:crowd:--list tiny"; do
  IFS=: read -r name dir words <<<"$point"
  for entry in "${programs[@]}"; do
    prepare=""
    [[ "$words" == --list* ]] || prepare="$(clean_small "$work/$dir")"
    add_small "${entry%%=*}$name" "${entry#*=} -C $work/$dir $words" "$prepare"
  done
done

for round in $(seq 1 "$rounds"); do
  echo "Round $round of $rounds ..."
  warmup=0
  [[ $round == 1 ]] && warmup=1
  hyperfine ${HYPERFINE_OPTIONS:-} --style basic --warmup "$warmup" --runs "$runs" \
    --export-json "$work/round$round.json" "${args[@]}" >"$work/round$round.log"
  hyperfine ${HYPERFINE_OPTIONS:-} -N --style basic --warmup 3 --runs "$small_runs" \
    --export-json "$work/small$round.json" "${small[@]}" >"$work/small$round.log"
done

# The routine files must agree with the floor's and the awk split's
# (both write what Kestrin writes for these sources), and a second
# extraction must leave what the first did.
for entry in "${programs[@]}"; do
  p="${entry%%=*}"
  for pair in big-floor:${p}big-kestrin big-awk:${p}big-kestrin many-floor:${p}many-kestrin \
    many-awk:${p}many-kestrin ${p}many-kestrin:${p}second-kestrin; do
    a="${pair%%:*}" b="${pair##*:}"
    diff -rq "$work/$a" "$work/$b" >/dev/null ||
      { echo "extract_bench: the routine files of $b differ from those of $a" >&2; exit 1; }
  done
  if [[ "$with_pty" != 0 ]]; then
    diff -rq "$work/${p}big-kestrin" "$work/${p}pty-kestrin" >/dev/null ||
      { echo "extract_bench: the terminal run's routine files differ (${entry#*=})" >&2; exit 1; }
  fi
done

# A SIGTERM sent while Kestrin, on a terminal, reads one line of
# SIGNAL_GB of NUL bytes (dropped, so the line never grows): how long
# until the run has ended.  (The batch form leaves the signal its default
# action, so only the terminal form has to notice it.)
mkdir "$work/signal"
truncate -s "${signal_gb}G" "$work/signal/hole.bas"
signal_ms() {  # signal_ms: for $program
  cd "$work/signal" &&
  { PTY_RUN_PID="$work/signal/pid" $(pty hole.bas) & } &&
  sleep 0.5 && pid="$(cat "$work/signal/pid")" &&
  start=$(date +%s%N) &&
  if ! kill -TERM "$pid" 2>/dev/null; then echo "(ended before the signal)"; exit 0; fi &&
  for _ in $(seq 1 1000); do kill -0 "$pid" 2>/dev/null || break; sleep 0.005; done &&
  if kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid"; echo ">5000"; exit 0; fi &&
  echo $(( ($(date +%s%N) - start) / 1000000 ))
}

peak() {  # peak SOURCE: $program's peak resident memory in KiB extracting SOURCE
  rm -rf "$work/mem" && mkdir "$work/mem" && ln "$work/$1" "$work/mem/$1"
  (cd "$work/mem" && /usr/bin/time -f %M "$program" "${1%.bas}" </dev/null 2>&1 >/dev/null | tail -1)
}

for entry in "${programs[@]}"; do
program="${entry#*=}"
signal_ms="$(signal_ms)"
wait
peak_big="$(peak big.bas)"
peak_many="$(peak many.bas)"
peak_clash="$(peak clash.bas)"

# The medians of every run of every round, then the table.
echo
echo "${program}:"
cat "$work"/round*.json "$work"/small*.json | mawk -v peak_big="$peak_big" -v peak_many="$peak_many" \
  -v peak_clash="$peak_clash" -v signal_ms="$signal_ms" -v with_pty="$with_pty" -v crowd="$crowd" \
  -v p="${entry%%=*}" -v lines="$lines" '
  function median(name,   n, i, j, t, v) {
    n = count[name]
    for (i = 1; i <= n; i++) v[i] = time[name, i]
    for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  /"command":/ { gsub(/[",]/, ""); name = $2 }
  /"times":/ { intimes = 1; next }
  intimes && /\]/ { intimes = 0; next }
  intimes { gsub(/,/, ""); time[name, ++count[name]] = $1 + 0 }
  /"user":/ { gsub(/[",]/, ""); user[name] += $2; rounds[name]++ }
  END {
    for (name in count) m[name] = median(name)
    # Only this program\047s contenders, under the names of the table.
    for (name in count) if (p != "" && index(name, p) == 1) m[substr(name, length(p) + 1)] = m[name]
    for (name in user) if (p != "" && index(name, p) == 1) { user[substr(name, length(p) + 1)] = user[name]; rounds[substr(name, length(p) + 1)] = rounds[name] }
    printf "\nmedian seconds of %d runs each (%d for the 1 KB points)\n", count["big-kestrin"], count["tiny-kestrin"]
    printf "%-58s %9s %9s\n", "point of the curve", "Kestrin", "ratio"
    printf "%-58s %9.3f %8.2f x the floor (%.3f); mawk %.3f, cp %.3f\n", "120 MB, 1,000 routines",
      m["big-kestrin"], m["big-kestrin"] / m["big-floor"], m["big-floor"], m["big-awk"], m["big-cp"]
    uk = user["big-kestrin"] / rounds["big-kestrin"] / lines * 1e9
    uf = user["big-floor"] / rounds["big-floor"] / lines * 1e9
    printf "%-58s %6.1f ns %8.2f x the floor (%.1f ns)\n", "  its user time a line", uk, uk / uf, uf
    printf "%-58s %9.4f %8.2f x the floor (%.4f)\n", "1 KB source, one whole run",
      m["tiny-kestrin"], m["tiny-kestrin"] / m["tiny-floor"], m["tiny-floor"]
    printf "%-58s %9.4f %8.2f x ls -f (%.4f) + the run alone (%.4f)\n", "1 KB source among " crowd " other files",
      m["crowd-kestrin"], m["crowd-kestrin"] / (m["crowd-ls"] + m["tiny-kestrin"]), m["crowd-ls"], m["tiny-kestrin"]
    printf "%-58s %9.4f %8.2f x ls -f (%.4f) + the listing alone (%.4f)\n", "its --list among " crowd " other files",
      m["crowd-list"], m["crowd-list"] / (m["crowd-ls"] + m["tiny-list"]), m["crowd-ls"], m["tiny-list"]
    printf "%-58s %9.3f %8.2f x the same count without clashes\n", "30,000 routines, 27,000 clashing in 8 characters",
      m["clash-kestrin"], m["clash-kestrin"] / m["many-kestrin"]
    printf "%-58s %9.3f %8.2f x the floor (%.3f); mawk %.3f\n", "30,000 distinct routines",
      m["many-kestrin"], m["many-kestrin"] / m["many-floor"], m["many-floor"], m["many-awk"]
    printf "%-58s %9.3f %8.2f x the first\n", "a second extraction over the first one\047s files",
      m["second-kestrin"], m["second-kestrin"] / m["many-kestrin"]
    printf "%-58s %9.3f %8.2f x 16 MB of plain text (%.3f)\n", "16 MB with a NUL every second byte",
      m["nul-kestrin"], m["nul-kestrin"] / m["plain-kestrin"], m["plain-kestrin"]
    printf "%-58s %9s ms\n", "SIGTERM during one endless line of NUL bytes: ended after", signal_ms
    printf "%-58s %6.1f MB at 120 MB, %.1f MB at 30,000 routines (%.1f MB clashing)\n", "peak memory",
      peak_big / 1024, peak_many / 1024, peak_clash / 1024
    if (with_pty)
      printf "%-58s %9.3f %8.2f x the batch form, less the one-routine run (%.3f)\n",
        "120 MB in an 80 x 25 pseudo-terminal", m["pty-kestrin"],
        (m["pty-kestrin"] - m["pty-one"]) / m["big-kestrin"], m["pty-one"]
  }'
done
